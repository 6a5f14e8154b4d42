#!/usr/bin/env bash
# The program's headline figures, and the same side by side with a saved set.
#
#   bench/compare.sh [--build DIR] [--offscreen] [--save FILE] [--against BASE] [--from FILE]
#
#   --build DIR     the build to measure (default: build); needs tivrel, tivrel-devsim,
#                   bench/StartupBench and bench/ProgramCpuBench built in it
#   --offscreen     on the offscreen platform (default: an Xvfb of its own when installed)
#   --save FILE     keep the figures in FILE (default: bench-figures.json in the build)
#   --against BASE  print BASE and these figures side by side, with the change in %
#   --from FILE     take the figures from FILE instead of measuring
#
# Figures (medians of TIVREL_BENCH_RUNS runs, default 3): process start to the main
# window's first repaint and to its last one before a second of quiet, no device;
# resident memory 30 s after the start; CPU (the program, the X server, both) and
# wake-ups a second over TIVREL_BENCH_SECONDS (default 30) after 5 s to settle: the
# mouse by cable with the window in the tray, the same with the window open on the
# mouse page, and no device with the window open. All are lower-is-better.
#
#   bench/compare.sh --save base.json       # on the old tree
#   bench/compare.sh --against base.json    # on the new one
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build"
xvfb=1
command -v Xvfb >/dev/null || xvfb=0
save=""
against=""
from=""
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build=$(cd "$2" && pwd); shift 2 ;;
    --offscreen) xvfb=0; shift ;;
    --save) save="$2"; shift 2 ;;
    --against) against="$2"; shift 2 ;;
    --from) from="$2"; shift 2 ;;
    -h|--help) sed -n '2,21p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "unknown option: $1 (see --help)" >&2; exit 2 ;;
  esac
done
[ -n "$save" ] || save="$build/bench-figures.json"

measure() {
  local tmp
  tmp=$(mktemp -d)
  trap 'rm -rf "$tmp"' RETURN
  # The program's own output goes to stderr, with the benchmarks' tables.
  "$build/bench/StartupBench" --benchmark_filter="/xvfb:$xvfb/" \
    --benchmark_out="$tmp/start.json" --benchmark_out_format=json >&2
  "$build/bench/ProgramCpuBench" \
    --benchmark_filter="^ProgramCpu/devices:(1/tray:[01]|0/tray:0)/pad_page:0/xvfb:$xvfb/" \
    --benchmark_out="$tmp/idle.json" --benchmark_out_format=json >&2
  # One flat object; a case that failed gives nulls.
  jq -n --slurpfile s "$tmp/start.json" --slurpfile c "$tmp/idle.json" \
    --arg platform "$([ "$xvfb" = 1 ] && echo xvfb || echo offscreen)" '
    def ok: select(.error_occurred != true);
    def idle($d; $t): ($c[0].benchmarks[] | select(.name | test("devices:\($d)/tray:\($t)/")) | ok) // {};
    (($s[0].benchmarks[0] | ok) // {}) as $start
    | {platform: $platform,
       seconds: (env.TIVREL_BENCH_SECONDS // "30" | tonumber),
       runs: (env.TIVREL_BENCH_RUNS // "3" | tonumber),
       first_paint_ms: $start.first_paint_ms,
       settled_ms: $start.settled_ms,
       rss_mib: $start.rss_mib}
    + ([["tray_mouse", 1, 1], ["window_mouse", 1, 0], ["window_none", 0, 0]]
       | map(. as [$n, $d, $t] | idle($d; $t) as $r
             | {("\($n).cpu_pct"): $r.cpu_pct, ("\($n).x_pct"): $r.x_pct,
                ("\($n).total_pct"): $r.total_pct, ("\($n).wakeups_per_s"): $r.wakeups_per_s})
       | add)'
}

if [ -n "$from" ]; then
  figures=$(cat "$from")
else
  figures=$(measure)
  printf '%s\n' "$figures" > "$save"
  echo "figures written to $save" >&2
fi

if [ -z "$against" ]; then
  printf '%s\n' "$figures"
  exit 0
fi

# Side by side: figure, base, now, change.
jq -rn --slurpfile a "$against" --argjson b "$figures" '
  $a[0] as $a
  | "\($a.platform)/\($b.platform)", "\($a.seconds)s x\($a.runs) / \($b.seconds)s x\($b.runs)",
    ($b | keys_unsorted[] | select(. != "platform" and . != "seconds" and . != "runs")) as $k
  | [$k, ($a[$k] // null), ($b[$k] // null)] | @tsv' |
  awk -F'\t' '
    NR == 1 { printf "%-26s %12s %12s %9s   (%s)\n", "figure", "base", "now", "change", $0; next }
    NR == 2 { printf "%-26s %39s\n", "", "window x runs: " $0; next }
    function num(v) { return v == "" || v == "null" ? "-" : sprintf("%.2f", v) }
    {
      change = "-"
      if ($2 != "" && $2 != "null" && $3 != "" && $3 != "null" && $2 + 0 != 0)
        change = sprintf("%+.1f %%", 100 * ($3 - $2) / $2)
      if (change == "-0.0 %" || change == "+0.0 %") change = "0.0 %"
      printf "%-26s %12s %12s %9s\n", $1, num($2), num($3), change
    }'
