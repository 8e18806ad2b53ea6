#pragma once

// Libraries that few calls need (ICU for text beyond ASCII, PCRE2 for the
// coupled-log parser) are opened on first use instead of with the module, so
// that a call which never needs them does not pay for linking them.

#include <string_view>

namespace skyloft::wing {

// Opens the library by its soname, once per process (it stays loaded);
// raises ImportError naming the library and what it is needed for when it
// cannot be opened.
void* open_library(const char* soname, std::string_view purpose);

// The address of a C entry point of an opened library; ImportError when the
// library lacks it.
void* library_symbol(void* library, const char* soname, const char* name);

template <class Function>
Function* library_function(void* library, const char* soname, const char* name) {
  return reinterpret_cast<Function*>(library_symbol(library, soname, name));
}

}  // namespace skyloft::wing

// The name of a C entry point as a string, after the header's renaming
// macros (such as ICU's version suffix: u_charType -> "u_charType_72").
#define SKYLOFT_ENTRY_NAME_TEXT(name) #name
#define SKYLOFT_ENTRY_NAME(name) SKYLOFT_ENTRY_NAME_TEXT(name)
