#!/usr/bin/env bash
# Runs the data-file fuzzers (pbook.dat, group.dat, sms.dat; read from memory) for a while each,
# in parallel processes, and prints how many inputs each ran and how many findings it left.
# Not part of the test command. The corpora grow in build/host/fuzz-corpus/.
#
#   tools/fuzz_files.sh [SECONDS=270] [PROCESSES=4]
set -uo pipefail
source "$(dirname "$0")/env.sh"
secs=${1:-270}
procs=${2:-4}
build_tree host "" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null || exit 1
status=0
for entry in pbook:phonebook/pbook_file_fuzz group:phonebook/group_file_fuzz sms:messaging/sms_file_fuzz; do
  name=${entry%%:*}
  fuzzer="$bdir/host/app/${entry#*:}"
  corpus="$bdir/host/fuzz-corpus/$name"
  work=$(mktemp -d "/tmp/lumo-fuzz-$name-XXXXXX")
  mkdir -p "$corpus"
  start=$(date +%s)
  # Without the entropic scheduler the fuzzer itself costs less than the reader it drives.
  (cd "$work" && "$fuzzer" -jobs="$procs" -workers="$procs" -entropic=0 -max_total_time="$secs" "$corpus" \
     >/dev/null 2>&1)
  runs=$(cat "$work"/fuzz-*.log | awk '/^Done/ { s += $2 } END { print s + 0 }')
  findings=$(find "$work" -maxdepth 1 \( -name 'crash-*' -o -name 'leak-*' -o -name 'oom-*' -o -name 'timeout-*' \) | wc -l)
  echo "$name: $runs inputs in $(( $(date +%s) - start )) s, $procs processes, findings: $findings"
  if [ "$findings" != 0 ]; then status=1; echo "  kept in $work"; else rm -rf "$work"; fi
done
exit $status
