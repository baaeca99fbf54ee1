#!/usr/bin/env bash
# The checks CI runs besides the build and the tests, each by name (all three when none is named):
#   format   every tracked .cpp and .h as the committed .clang-format has it (clang-format 14);
#            "format --fix" reformats the files that are not
#   headers  every tracked header compiles on its own (target header_check of build/sanitize)
#   tidy     clang-tidy's checks of .clang-tidy on every translation unit of build/sanitize
# headers and tidy need the sanitize build (scripts/build.sh sanitize). Each lists what fails and
# exits non-zero.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/sanitize"
jobs=${CHECK_JOBS:-$(nproc)}

check_format() {
  cd "$root"
  command -v clang-format-14 >/dev/null || { echo "format: clang-format-14 is not installed" >&2; return 1; }
  local files
  mapfile -t files < <(git ls-files -- '*.cpp' '*.h')
  if [ "${1:-}" = --fix ]; then
    clang-format-14 -i "${files[@]}"
    echo "format: reformatted"
    return
  fi
  local wrong
  wrong=$(clang-format-14 --dry-run --Werror "${files[@]}" 2>&1 | sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: error: .*/\1/p' | sort -u)
  if [ -n "$wrong" ]; then
    echo "format: not formatted by .clang-format (bash scripts/check.sh format --fix):" >&2
    sed 's/^/  /' <<<"$wrong" >&2
    return 1
  fi
  echo "format: ${#files[@]} files as .clang-format has them"
}

check_headers() {
  # Ninja goes on past a failure, so that every header that fails is listed.
  cmake --build "$build" -j "$jobs" --target header_check -- -k 0 >"$build/header_check.log" 2>&1 && {
    echo "headers: every tracked header compiles on its own"
    return
  }
  echo "headers: these do not compile on their own (log in $build/header_check.log):" >&2
  sed -n 's|^FAILED: .*header_check/\(.*\)\.cpp\.o *$|  \1|p' "$build/header_check.log" >&2
  grep -m 20 -E 'error:|required from here' "$build/header_check.log" >&2 || tail -n 20 "$build/header_check.log" >&2
  return 1
}

# Every unit, not only the changed ones: a clean clone cannot tell what changed, and the whole
# tree takes a few minutes. A finding in a header shows once, however many units include it.
check_tidy() {
  local log="$build/tidy.log" status=0
  run-clang-tidy-14 -p "$build" -j "$jobs" -quiet >"$log" 2>&1 || status=$?
  local findings
  findings=$(sed -E 's/\x1b\[[0-9;]*m//g' "$log" | grep -E '^/.*: (warning|error): ' | sed "s|^$root/||" | sort -u || true)
  if [ "$status" -ne 0 ] || [ -n "$findings" ]; then
    echo "tidy: findings (log in $log):" >&2
    if [ -n "$findings" ]; then sed 's/^/  /' <<<"$findings" >&2; else tail -n 20 "$log" >&2; fi
    return 1
  fi
  echo "tidy: no findings"
}

if [ "$*" = "format --fix" ]; then
  check_format --fix
  exit
fi
steps=("$@")
[ ${#steps[@]} -gt 0 ] || steps=(format headers tidy)
failed=0
for step in "${steps[@]}"; do
  case "$step" in
    format) check_format || failed=1 ;;
    headers) check_headers || failed=1 ;;
    tidy) check_tidy || failed=1 ;;
    *) echo "unknown check: $step (format, headers, tidy)" >&2; exit 2 ;;
  esac
done
exit "$failed"
