#!/usr/bin/env bash
# Runs one program of the sanitized build (CTest puts it in front of every
# test command there).
# Allocation stacks are taken from frame pointers, several times quicker than
# unwinding through Qt's allocations, but such a stack stops at the first Qt
# frame, so a leak suppression (tests/support/lsan.supp) may miss the frame it
# names. A run that fails only with a leak report (LeakSanitizer's exit code)
# is therefore run again with fully unwound stacks, where the suppressions
# apply as written and a real leak fails; every other failure stands as it is.
set -uo pipefail
leak_exit=23
ASAN_OPTIONS="${ASAN_OPTIONS:-}:fast_unwind_on_malloc=1" \
  LSAN_OPTIONS="${LSAN_OPTIONS:-}:exitcode=$leak_exit" "$@"
rc=$?
if [ "$rc" -eq "$leak_exit" ]; then
  echo "sanitizers: a leak report from fast stacks; running again with full stacks"
  ASAN_OPTIONS="${ASAN_OPTIONS:-}:fast_unwind_on_malloc=0" \
    LSAN_OPTIONS="${LSAN_OPTIONS:-}:exitcode=$leak_exit" "$@"
  rc=$?
fi
exit "$rc"
