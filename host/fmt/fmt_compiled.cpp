// fmt's compiled functions, built from the installed fmt headers into a
// static library of our own: Debian ships fmt only as a shared library, and
// loading it is a measurable part of one short call of `skyloft`.

#include <fmt/format.h>
// The out-of-line definitions behind the declarations of format.h.
#include <fmt/format-inl.h>

FMT_BEGIN_NAMESPACE
namespace detail {

// format.h declares these instantiations extern; they live here.
template auto thousands_sep_impl<char>(locale_ref) -> thousands_sep_result<char>;
template auto thousands_sep_impl<wchar_t>(locale_ref) -> thousands_sep_result<wchar_t>;
template auto decimal_point_impl(locale_ref) -> char;
template auto decimal_point_impl(locale_ref) -> wchar_t;

}  // namespace detail
FMT_END_NAMESPACE
