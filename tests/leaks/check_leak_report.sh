#!/usr/bin/env bash
# Runs the deliberately leaking program with leak detection on and the suite's suppression file, and checks
# the report: the program fails, both leaks of our own are reported with our functions (file and line) on their
# stacks, and every reported leak is one of ours (whatever the libraries hold is suppressed, not merely
# outnumbered).
#   check_leak_report.sh PROGRAM SUPPRESSIONS
set -uo pipefail
program="$1"
suppressions="$2"
report="$(ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=1" \
          LSAN_OPTIONS="suppressions=$suppressions:print_suppressions=0" "$program" 2>&1)"
status=$?
fail() {
  echo "check_leak_report: $1"
  echo "----- report -----"
  echo "$report"
  exit 1
}
[ "$status" -ne 0 ] || fail "the program leaked on purpose and exited with 0: leaks are not detected"
grep -q "LeakSanitizer has encountered a fatal error" <<<"$report" && fail "the leak check itself failed"
grep -q "ERROR: LeakSanitizer: detected memory leaks" <<<"$report" || fail "no leak report"
for function in leak_a_block_on_purpose leak_a_node_on_purpose; do
  grep -q "in [^ ]*${function}" <<<"$report" || fail "the leak in ${function} is not reported"
  # Symbolised down to file and line (the debug information the sanitizer builds keep).
  grep -q "in [^ ]*${function} [^ ]*deliberate_leak\.cpp:[0-9]" <<<"$report" ||
    fail "the leak in ${function} is reported without its file and line"
done
grep -q "Direct leak of 4242 byte(s) in 1 object(s)" <<<"$report" || fail "the 4242-byte block is not reported"
# Each leak is one block of the report (from "Direct/Indirect leak" to the blank line); all must be ours.
foreign="$(awk '/^(Direct|Indirect) leak/ {block = $0; next}
                block != "" && /^$/ {if (block !~ /_on_purpose/) print block; block = ""; next}
                block != "" {block = block "\n" $0}' <<<"$report")"
[ -z "$foreign" ] || fail "leaks that are not ours were reported:
$foreign"
echo "check_leak_report: both deliberate leaks reported, nothing else"
