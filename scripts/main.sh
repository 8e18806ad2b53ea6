#!/usr/bin/env bash
# Builds the project, then runs the main job: the command-line host.  Until
# the host's command line is built, lists the skills the wing agent
# registers, through the built module.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build"

"$root/scripts/setup.sh" build >&2

if [[ -x "$build/skyloft" ]]; then
  exec "$build/skyloft" skills "$@"
fi

lister="$build/list_skills"
if [[ ! -x "$lister" || "$root/scripts/list_skills.cpp" -nt "$lister" ]]; then
  c++ -std=c++20 -Wall -Wextra -Werror -o "$lister" "$root/scripts/list_skills.cpp" \
    -I "$root/host/platform/include" -I "$root/host/skyloft_base/include" \
    -L "$build" -lskyloft_base -lskyloft_platform -Wl,-rpath,"$build"
fi
exec "$lister" "$build/libskyloft_wing.so"
