#!/usr/bin/env bash
# Installs what is missing, builds the fuzz programs of fuzz/ with clang, libFuzzer,
# AddressSanitizer and UBSan into build-fuzz/, and runs each one for SECONDS (default
# 60) from its seeds: the test fixtures of its carrier and the folder corpus/<name>/
# beside its source, <name> being the program's without fuzz_ (for fuzz_collectors,
# a whole run of each carrier made of its pages).
#
#   scripts/fuzz.sh [SECONDS] [PROGRAM...]      e.g. scripts/fuzz.sh 300 fuzz_text
#
# The programs are the files fuzz/fuzz_*.cpp and, for the carrier whose collector is
# src/collectors/<key>/, fuzz/carriers/<key>/fuzz_*.cpp. There a program starts from
# tests/collectors/<key>/fixtures/*, or from the paths its <program>.seeds names when it
# has one, and takes the words of <key>.dict; tokyo_run.pages names the pages of a whole
# run over Tokyo, fuzz_collectors' seed for the carrier. fuzz_collectors takes the words
# of every carrier, the other programs of fuzz/ those of fuzz/dict/<name>.dict if any.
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

# Folders and globs in byte order, the order fuzz/fuzz_collectors.cpp takes the carriers
# in by their keys.
export LC_ALL=C

# Every program, the file it is built from, and for a carrier's program the carrier's
# key; the programs of fuzz/ first.
declare -A sources=() carrier_of=()
all=()
for source in fuzz/fuzz_*.cpp fuzz/carriers/*/fuzz_*.cpp; do
  program=$(basename "$source" .cpp)
  all+=("$program")
  sources[$program]=$source
  case $source in
    fuzz/carriers/*) carrier_of[$program]=$(basename "$(dirname "$source")") ;;
  esac
done
# The seeds of the programs of fuzz/, as paths relative to the top folder (globs allowed).
declare -A common_seeds=(
  [fuzz_codepage]="tests/collectors/*/fixtures/*"
  [fuzz_text]="tests/collectors/*/fixtures/*"
)

# The lines of a list file (.seeds, .pages) but its comments and blank lines.
list_lines() {  # FILE
  grep -v -e '^#' -e '^[[:space:]]*$' "$1" || true
}
# A program's seeds, as paths relative to the top folder (globs allowed).
seed_patterns() {  # PROGRAM
  local program=$1 folder
  folder=$(dirname "${sources[$program]}")
  if [ -z "${carrier_of[$program]+set}" ]; then
    echo "${common_seeds[$program]:-}"
  elif [ -f "$folder/$program.seeds" ]; then
    list_lines "$folder/$program.seeds"
  else
    echo "tests/collectors/${carrier_of[$program]}/fixtures/*"
  fi
}
# A program's dictionary, written into its run folder when it is made of others.
dictionary() {  # PROGRAM RUN-FOLDER
  local program=$1 carrier words
  carrier=${carrier_of[$program]:-}
  if [ -n "$carrier" ]; then
    [ ! -f "fuzz/carriers/$carrier/$carrier.dict" ] || echo "fuzz/carriers/$carrier/$carrier.dict"
  elif [ "$program" = fuzz_collectors ]; then  # the words of every carrier
    for folder in fuzz/carriers/*/; do
      words=$folder$(basename "$folder").dict
      [ ! -f "$words" ] || cat "$words"
    done >"$2/collectors.dict"
    echo "$2/collectors.dict"
  elif [ -f "fuzz/dict/${program#fuzz_}.dict" ]; then
    echo "fuzz/dict/${program#fuzz_}.dict"
  fi
}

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
# One seed per carrier with a fuzz/carriers/<key>/tokyo_run.pages. The first byte is
# the carrier's place among the folders of src/collectors/ (in byte order, as
# fuzz_collectors sorts the carriers' keys) plus the carriers' count times 12, which
# picks Tokyo (prefecture 13).
write_collector_seeds() {  # FOLDER
  local keys=() place byte pages
  for folder in src/collectors/*/; do keys+=("$(basename "$folder")"); done
  for place in "${!keys[@]}"; do
    pages=fuzz/carriers/${keys[$place]}/tokyo_run.pages
    [ -f "$pages" ] || continue
    byte=$(( ${#keys[@]} * 12 + place ))
    if [ "$byte" -gt 255 ]; then
      echo "fuzz: too many carriers for one byte to pick Tokyo: ${#keys[@]}" >&2
      exit 2
    fi
    # shellcheck disable=SC2046  # the lines are globs
    collector_seed "$1/${keys[$place]}" "$byte" $(list_lines "$pages")
  done
}
programs=("$@")
[ ${#programs[@]} -gt 0 ] || programs=("${all[@]}")
for program in "${programs[@]}"; do
  if [ -z "${sources[$program]+set}" ]; then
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
  for seed in $(seed_patterns "$program"); do cp "$seed" "$run/seeds/"; done
  corpus=$(dirname "${sources[$program]}")/corpus/${program#fuzz_}
  for seed in "$corpus"/*; do cp "$seed" "$run/seeds/"; done
  options=(-max_total_time="$seconds" -timeout=30 -rss_limit_mb=2048 -print_final_stats=1
           -artifact_prefix="$run/artifacts/")
  if [ "$program" = fuzz_collectors ]; then
    write_collector_seeds "$run/seeds"
  fi
  words=$(dictionary "$program" "$run")
  [ -z "$words" ] || options+=(-dict="$(realpath "$words")")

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
