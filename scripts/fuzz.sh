#!/usr/bin/env bash
# Installs what is missing, builds the fuzz programs of fuzz/ with clang, libFuzzer,
# AddressSanitizer and UBSan into build-fuzz/, and runs each one for SECONDS (default
# 60) from its seeds: the test fixtures of its carrier and fuzz/corpus/<name>/ (for
# fuzz_collectors, whole runs made of the fixtures).
#
#   scripts/fuzz.sh [SECONDS] [PROGRAM...]      e.g. scripts/fuzz.sh 300 fuzz_text
#
# Fails when a program reports a crash, a failed check, a leak, undefined behaviour, an
# input that takes over 30 s, or more than 2 GiB of memory. Everything a run writes
# stays in build-fuzz/runs/<program>/: the corpus it grew (kept for the next run), its
# log, and the input that failed (artifacts/), with the command that repeats it.
set -euo pipefail
shopt -s nullglob  # a seed pattern that finds nothing gives no seed
cd "$(dirname "$0")/.."
seconds=${1:-60}
[ $# -gt 0 ] && shift
if ! [[ "$seconds" =~ ^[0-9]+$ ]] || [ "$seconds" -eq 0 ]; then
  echo "usage: scripts/fuzz.sh [SECONDS] [PROGRAM...]" >&2
  exit 2
fi

# Each program's seeds, as paths relative to the top folder (globs allowed).
declare -A seeds=(
  [fuzz_codepage]="tests/collectors/*/fixtures/*"
  [fuzz_text]="tests/collectors/*/fixtures/*"
  [fuzz_url]=""
  [fuzz_docomo_list]="tests/collectors/docomo/fixtures/*.json"
  [fuzz_docomo_shop]="tests/collectors/docomo/fixtures/*.html"
  [fuzz_au_answers]="tests/collectors/au/fixtures/*"
  [fuzz_softbank_search]="tests/collectors/softbank/fixtures/*.json"
  [fuzz_softbank_detail]="tests/collectors/softbank/fixtures/*.html"
  [fuzz_collectors]=""
  [fuzz_shop_files]=""
)
declare -A dictionaries=(
  [fuzz_text]=text [fuzz_url]=url
  [fuzz_docomo_list]=docomo [fuzz_docomo_shop]=docomo [fuzz_au_answers]=au
  [fuzz_softbank_search]=softbank [fuzz_softbank_detail]=softbank [fuzz_collectors]=collectors
  [fuzz_shop_files]=shop_files
)
all=(fuzz_codepage fuzz_text fuzz_url fuzz_docomo_list fuzz_docomo_shop fuzz_au_answers
     fuzz_softbank_search fuzz_softbank_detail fuzz_collectors fuzz_shop_files)

# A seed of fuzz_collectors: the byte that picks the carrier (and Tokyo), then the pages
# in the order its collector asks for them, each behind a byte 0xFF.
collector_seed() {  # FILE BYTE PAGE...
  local file=$1 byte=$2
  shift 2
  {
    printf "\\$(printf '%03o' "$byte")"
    cat "$1"
    shift
    for page in "$@"; do printf '\377'; cat "$page"; done
  } >"$file"
}
write_collector_seeds() {  # FOLDER
  local docomo=tests/collectors/docomo/fixtures softbank=tests/collectors/softbank/fixtures
  collector_seed "$1/docomo" 36 "$docomo/shoplist_13_page1.json" "$docomo"/shop_detail_*.html
  collector_seed "$1/au" 37 fuzz/corpus/au_answers/list.json \
    tests/collectors/au/fixtures/record_ginza.json tests/collectors/au/fixtures/record_ginza.json
  collector_seed "$1/softbank" 38 "$softbank/search_tokyo.json" "$softbank"/detail_*.html
}
programs=("$@")
[ ${#programs[@]} -gt 0 ] || programs=("${all[@]}")
for program in "${programs[@]}"; do
  if [ -z "${seeds[$program]+set}" ]; then
    echo "unknown fuzz program: $program (there are: ${all[*]})" >&2
    exit 2
  fi
done

scripts/install-deps.sh
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++-14 -DCORVANE_FUZZ=ON -DBUILD_TESTING=OFF >/dev/null
cmake --build build-fuzz --parallel "${CORVANE_BUILD_JOBS:-2}" --target "${programs[@]}"

symbolizer=/usr/lib/llvm-14/bin/llvm-symbolizer
export ASAN_OPTIONS="detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1:external_symbolizer_path=$symbolizer"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:external_symbolizer_path=$symbolizer"

top=$PWD
passed=0
failed=()
for program in "${programs[@]}"; do
  run=$top/build-fuzz/runs/$program
  rm -rf "$run/seeds" "$run/artifacts"
  mkdir -p "$run/corpus" "$run/seeds" "$run/artifacts"
  for seed in ${seeds[$program]}; do cp "$seed" "$run/seeds/"; done
  for seed in "$top/fuzz/corpus/${program#fuzz_}"/*; do cp "$seed" "$run/seeds/"; done
  options=(-max_total_time="$seconds" -timeout=30 -rss_limit_mb=2048 -print_final_stats=1
           -artifact_prefix="$run/artifacts/")
  if [ "$program" = fuzz_collectors ]; then
    write_collector_seeds "$run/seeds"
  fi
  case ${dictionaries[$program]:-} in
    '') ;;
    collectors)  # the words of all three carriers
      cat fuzz/dict/docomo.dict fuzz/dict/au.dict fuzz/dict/softbank.dict >"$run/collectors.dict"
      options+=(-dict="$run/collectors.dict") ;;
    *) options+=(-dict="$top/fuzz/dict/${dictionaries[$program]}.dict") ;;
  esac

  start=$(date +%s)
  status=0
  (cd "$run" && "$top/build-fuzz/fuzz/$program" "${options[@]}" corpus seeds) >"$run/log" 2>&1 || status=$?
  took=$(( $(date +%s) - start ))
  summary=$(grep -E '^#[0-9]+[[:space:]]+DONE' "$run/log" | tail -n 1 |
            sed -E 's/^#([0-9]+)[[:space:]]+DONE[[:space:]]+(cov: [0-9]+).*(corp: [^ ]+).*(exec\/s: [0-9]+).*/\1 runs, \2, \3, \4/' || true)
  if [ "$status" -eq 0 ]; then
    passed=$((passed + 1))
    echo "fuzz: $program passed in ${took}s (${summary:-no summary})"
  else
    failed+=("$program")
    echo "fuzz: $program FAILED after ${took}s (status $status); the end of its log:"
    tail -n 80 "$run/log" | sed 's/^/    /'
    echo "    log:   $run/log"
    for artifact in "$run"/artifacts/*; do
      echo "    input: $artifact"
      echo "    again: build-fuzz/fuzz/$program $artifact"
    done
  fi
done

echo "fuzz: ${passed} passed, ${#failed[@]} failed"
[ ${#failed[@]} -eq 0 ] || { echo "fuzz: failed: ${failed[*]}" >&2; exit 1; }
