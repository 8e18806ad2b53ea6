#!/usr/bin/env bash
# Installs what the build needs (Debian packages, only when one is missing),
# then configures and builds the project (optimized, unless CMAKE_ARGS name
# another CMAKE_BUILD_TYPE).
#
#   scripts/setup.sh                      build into build/
#   scripts/setup.sh DIR [CMAKE_ARGS...]  build into DIR (relative to the repo)
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${1:-build}"
[[ $# -gt 0 ]] && shift
[[ "$build_dir" = /* ]] || build_dir="$root/$build_dir"

packages=(build-essential cmake ninja-build libfmt-dev rapidjson-dev libcli11-dev
          libgtest-dev libgmock-dev libicu-dev python3 libpcre2-dev libcpp-httplib-dev
          libbenchmark-dev clang libclang-rt-14-dev pkg-config)

install_missing_packages() {
  if ! command -v dpkg-query >/dev/null 2>&1; then
    echo "setup: not a Debian system; make sure these are installed: ${packages[*]}"
    return
  fi
  local missing=()
  for pkg in "${packages[@]}"; do
    dpkg-query -W -f='${db:Status-Abbrev}' "$pkg" 2>/dev/null | grep -q '^ii' || missing+=("$pkg")
  done
  [[ ${#missing[@]} -eq 0 ]] && return

  echo "setup: installing ${missing[*]}"
  local sudo=()
  if [[ $(id -u) -ne 0 ]]; then
    command -v sudo >/dev/null 2>&1 || { echo "setup: need root (or sudo) to install: ${missing[*]}" >&2; exit 1; }
    sudo=(sudo)
  fi
  export DEBIAN_FRONTEND=noninteractive
  "${sudo[@]}" apt-get update -qq
  "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

# Runs a step with its output in a log; shows the log's end only on failure.
logged() {
  local log="$1"; shift
  if ! "$@" >"$log" 2>&1; then
    echo "setup: failed: $*" >&2
    tail -n 60 "$log" >&2
    exit 1
  fi
}

install_missing_packages

mkdir -p "$build_dir"
echo "setup: configuring ${build_dir#"$root"/}${*:+ ($*)}"
logged "$build_dir/configure.log" cmake -S "$root" -B "$build_dir" -G Ninja "$@"

echo "setup: building ${build_dir#"$root"/}"
# --quiet leaves only compiler messages (failures under -DSKYLOFT_WERROR=ON).
if ! ninja -C "$build_dir" --quiet; then
  echo "setup: build failed in $build_dir" >&2
  exit 1
fi
