#!/usr/bin/env bash
# Measures how fast mmlc compiles eight kinds of movie, all at compression level 9 but the page:
# one rectangle (start-up), 2,000 shapes with 200 texts in 20 frames, 10,000 shapes on one
# frame, 20 pictures of 320x240 (10 PNG, 10 JPEG), 2,132 lines of frame script in 10 frames, a
# 12 x 100 chart with value labels, a 20 x 3,000 chart of an imported table, and the benchmark
# page (2,000 shapes and 200 texts on one 800 x 600 frame at level 6), written once as SWF
# ("page") and once as PDF ("page.pdf"). For each it prints the median wall time, CPU time and
# page faults of several runs, the peak memory, and the instruction count under callgrind, which
# stays steady on a busy machine. Then it checks that the cost per shape does not grow from 1k to
# 64k shapes, nor the cost per row of a chart from 4k to 16k rows. Not part of the test run.
#
# Usage: scripts/bench.sh [MMLC] [RUNS] [MOVIE...]   (defaults: build/release/bin/mmlc, 7 runs,
# every movie and the growth check; naming movies measures only those)
# Needs valgrind and ImageMagick's convert (installed by scripts/setup.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
mmlc=$(realpath "${1:-build/release/bin/mmlc}")
runs=${2:-7}
shift $(($# < 2 ? $# : 2))
movies=("$@")
[ -x "$mmlc" ] || { echo "bench: no mmlc at $mmlc (run scripts/build.sh release)" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

media='<media size="800,600" color="#ffffff" version="8" compress="9"/>'

rectangle_movie() {
  printf '<mml>\n%s\n<shape pos="10,10"><lineclear/><fillcolor color="#3366cc"/><rect size="100,50"/></shape>\n</mml>\n' "$media"
}

# $1 shapes, each defined and placed once on the first frame.
shapes_movie() {
  awk -v n="$1" -v media="$media" 'BEGIN {
    print "<mml>"; print media
    for (i = 0; i < n; i++)
      printf "<shape id=\"bar%d\" pos=\"%d,%d\"><linestyle width=\"1\" color=\"#000000\"/><fillcolor color=\"#%06x\"/><rect size=\"%d,4\"/></shape>\n", i, (i % 40) * 20, int(i / 40) % 150 * 4, (i * 2654435761) % 16777216, 10 + i % 30
    print "</mml>" }'
}

# 2,000 shapes and 200 texts in an installed font, spread over 20 frames.
texts_movie() {
  awk -v media="$media" 'BEGIN {
    print "<mml>"; print media
    for (f = 0; f < 20; f++) {
      for (i = 0; i < 100; i++) {
        k = f * 100 + i
        printf "<shape pos=\"%d,%d\"><linestyle width=\"1\" color=\"#000000\"/><fillcolor color=\"#%06x\"/><rect size=\"%d,4\"/></shape>\n", (k % 40) * 20, int(k / 40) % 150 * 4, (k * 2654435761) % 16777216, 10 + k % 30
      }
      for (i = 0; i < 10; i++)
        printf "<text font=\"Arial\" size=\"12\" color=\"#202020\" pos=\"%d,%d\">Series %d value %d</text>\n", 10 + i * 70, 560, f, i * 37
      print "</Frame>"
    }
    print "</mml>" }'
}

# The benchmark page: a 50 x 40 grid of shapes 16 x 15 apart in assorted colours, every other
# one a 12 x 10 rectangle with a 0.5 black line and the rest circles of radius 5 without a line,
# and 200 texts in Bitstream Vera Sans 8, on one version 6 frame.
page_movie() {
  awk 'BEGIN {
    print "<mml>"; print "<media size=\"800,600\" color=\"#ffffff\" version=\"6\"/>"
    for (k = 0; k < 2000; k++) {
      printf "<shape pos=\"%d,%d\">", (k % 50) * 16, int(k / 50) * 15
      if (k % 2 == 0)
        printf "<linestyle width=\"0.5\" color=\"#000000\"/><fillcolor color=\"#%06x\"/><rect size=\"12,10\"/>", (k * 2654435761) % 16777216
      else
        printf "<lineclear/><fillcolor color=\"#%06x\"/><circle radius=\"5\" center=\"6,5\"/>", (k * 2654435761) % 16777216
      print "</shape>"
    }
    for (i = 0; i < 200; i++)
      printf "<text font=\"Bitstream Vera Sans\" size=\"8\" color=\"#000000\" pos=\"%d,%d\">Label %d: 12.5%%</text>\n", (i % 5) * 160, int(i / 5) * 15, i
    print "</mml>" }'
}

pictures_movie() {
  printf '<mml>\n%s\n' "$media"
  for i in $(seq 0 9); do
    printf '<image src="pic%d.png" pos="%d,%d"/>\n' "$i" $((i % 4 * 100)) $((i / 4 * 80))
    printf '<image src="pic%d.jpg" pos="%d,%d"/>\n' "$i" $((i % 4 * 100 + 400)) $((i / 4 * 80))
  done
  printf '</mml>\n'
}

make_pictures() {
  for i in $(seq 0 9); do
    convert -size 320x240 -seed "$((i + 1))" plasma:steelblue-orange "$work/pic$i.png"
    convert -size 320x240 -seed "$((i + 11))" plasma:darkgreen-wheat -quality 85 "$work/pic$i.jpg"
  done
}

# 2,132 lines of script spread over 10 frames: two lines of set-up and 426 blocks of five.
script_movie() {
  awk -v media="$media" 'BEGIN {
    print "<mml>"; print media
    k = 0
    for (f = 0; f < 10; f++) {
      print "<Script>"
      if (f == 0) { print "var count = 0;"; print "count = count + 1;" }
      blocks = f < 6 ? 43 : 42
      for (i = 0; i < blocks; i++) {
        printf "var total%d = 0;\n", k
        printf "for (var i%d = 0; i%d < %d; i%d++) { total%d += i%d * 2; }\n", k, k, k % 7 + 3, k, k, k
        printf "if (total%d > %d) { trace(\"big \" + total%d); } else { trace(\"small\"); }\n", k, k, k
        printf "var label%d = \"series\" + %d + \":\" + String(total%d);\n", k, k, k
        printf "setProperty(\"bar\" + %d, _alpha, total%d %% 100);\n", k, k
        k++
      }
      print "</Script>"; print "</Frame>"
    }
    print "</mml>" }'
}

# The chart of every edit at its largest: 12 series of 100 rows as clustered columns with value
# labels (1,200 of them to fit), legend and axes, 400 x 300, with uneven values.
labels_movie() {
  awk -v media="$media" 'BEGIN {
    print "<mml>"; print media
    print "<DataSet dataset=\"d\">"
    head = "<d:x"; for (s = 0; s < 12; s++) head = head ",v" s; print head ">"
    for (r = 0; r < 100; r++) {
      line = "Region " r
      for (s = 0; s < 12; s++) line = line "," sprintf("%.2f", (r * 37 + s * 11) % 97 * 12.34 - 42.7)
      print line
    }
    print "</DataSet>"
    columns = "v0"; titles = "Series 0"
    for (s = 1; s < 12; s++) { columns = columns ",v" s; titles = titles ",Series " s }
    common = "elementSrc=\"bar.cml\" frameSrc=\"standard.cml\" metatype=\"cluster(h)\" dataSet=\"d\" bounds=\"400,300\" fontSize=\"10\" indepColumn=\"x\" valueColumn=\"" columns "\" valueTitle=\"" titles "\""
    print "<_Chart " common " frame=\"base,background,grid,axis,,right\" element=\"\"/>"
    print "<_Chart " common " frame=\"lastContext\" element=\"element,valuelabel\"/>"
    print "</mml>" }'
}

# A chart of a large imported table: 3,000 rows of 20 series as clustered columns, 60,000
# elements, about as many as a movie's character ids allow.
table_movie() {
  awk -v media="$media" 'BEGIN {
    print "<mml>"; print media
    print "<DataSet dataset=\"d\">"
    head = "<d:x"; for (s = 0; s < 20; s++) head = head ",v" s; print head ">"
    for (r = 0; r < 3000; r++) {
      line = "R" r
      for (s = 0; s < 20; s++) line = line "," (r * 37 + s * 11) % 997
      print line
    }
    print "</DataSet>"
    columns = "v0"; for (s = 1; s < 20; s++) columns = columns ",v" s
    common = "elementSrc=\"bar.cml\" frameSrc=\"standard.cml\" metatype=\"cluster(h)\" dataSet=\"d\" bounds=\"800,600\" indepColumn=\"x\" valueColumn=\"" columns "\""
    print "<_Chart " common " frame=\"base,background,grid,axis,,right\" element=\"\"/>"
    print "<_Chart " common " frame=\"lastContext\" element=\"element\"/>"
    print "</mml>" }'
}

# $1 rows of two series as clustered columns with a legend at the right, as a project writes
# them: far more rows than the axis can name, so that the names are thinned.
rows_movie() {
  awk -v n="$1" -v media="$media" 'BEGIN {
    print "<mml>"; print media
    print "<DataSet dataset=\"d\">"; print "<d:x,v,w>"
    for (r = 0; r < n; r++) print "R" r "," (r * 7) % 100 "," (r * 7 + 1) % 100
    print "</DataSet>"
    common = "elementSrc=\"bar.cml\" frameSrc=\"standard.cml\" pluginSrc=\"grow.cml\" metatype=\"cluster(h)\" dataSet=\"d\" bounds=\"800,600\" fontSize=\"20\" indepColumn=\"x\" valueColumn=\"v,w\" valueTitle=\"S0,S1\""
    print "<_Chart " common " frame=\"base,background,grid,axis,,right\" element=\"\"/>"
    print "<_Chart " common " frame=\"lastContext\" element=\"element\"/>"
    print "</mml>" }'
}

# Median of the numbers on stdin.
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# The mmlc options of the movie $1: the page is written at level 6.
options_of() { case $1 in page*) echo --var media.compress=6 ;; esac; }

# Prints one line of figures for the movie $1: the markup $1.mml in $work, written as SWF, or as
# PDF when the name ends in ".pdf".
measure() {
  local name=$1 input="$work/${1%.pdf}.mml" out="$work/$1" walls=() cpus=() faults=() peak=0
  local options
  read -ra options <<< "$(options_of "$name")"
  [[ $name == *.pdf ]] || out="$out.swf"
  for _ in $(seq "$runs"); do
    /usr/bin/time -f '%e %U %S %M %R %F' -o "$work/time" "$mmlc" "${options[@]}" "$input" -o "$out" 2>/dev/null ||
      { echo "bench: mmlc failed on $name" >&2; "$mmlc" "${options[@]}" "$input" -o "$out" >&2 || true; exit 1; }
    read -r wall user sys kb minor major < "$work/time"
    walls+=("$wall")
    cpus+=("$(awk -v u="$user" -v s="$sys" 'BEGIN { print u + s }')")
    faults+=("$((minor + major))")
    [ "$kb" -gt "$peak" ] && peak=$kb
  done
  local instructions
  valgrind --tool=callgrind --callgrind-out-file="$work/callgrind.out" \
    "$mmlc" "${options[@]}" "$input" -o "$work/cg.${out##*.}" >/dev/null 2>"$work/valgrind.log"
  instructions=$(sed -n 's/^summary: //p' "$work/callgrind.out")
  printf '%-12s %9.3f %9.3f %9.1f %7d %14s %10d\n' "$name" \
    "$(printf '%s\n' "${walls[@]}" | median)" "$(printf '%s\n' "${cpus[@]}" | median)" \
    "$(awk -v k="$peak" 'BEGIN { print k / 1024 }')" "$(printf '%s\n' "${faults[@]}" | median)" \
    "$instructions" "$(stat -c %s "$out")"
}

rectangle_movie > "$work/rectangle.mml"
texts_movie > "$work/texts.mml"
shapes_movie 10000 > "$work/shapes10k.mml"
make_pictures
pictures_movie > "$work/pictures.mml"
script_movie > "$work/script.mml"
labels_movie > "$work/labels.mml"
table_movie > "$work/table.mml"
page_movie > "$work/page.mml"

echo "mmlc: $mmlc, median of $runs runs"
printf '%-12s %9s %9s %9s %7s %14s %10s\n' movie wall_s cpu_s peak_MB faults instructions out_bytes
[ ${#movies[@]} -gt 0 ] || movies=(rectangle texts shapes10k pictures script labels table page page.pdf)
for movie in "${movies[@]}"; do measure "$movie"; done
[ $# -eq 0 ] || exit 0

# Checks that the cost of each $1 does not grow: compiles the movie `$2_movie N` for each count N
# under callgrind; each count's cost per unit over the last may be at most 20% above any
# before it (a cheaper one is no fault: a layout may take a thriftier way as it grows).
linear_growth() {
  local unit=$1 maker=$2
  shift 2
  echo
  echo "linear growth (instructions per $unit; none over 20% above one before it)"
  for n in "$@"; do
    "${maker}_movie" "$n" > "$work/grow$n.mml"
    valgrind --tool=callgrind --callgrind-out-file="$work/grow.out" \
      "$mmlc" "$work/grow$n.mml" -o "$work/grow$n.swf" >/dev/null 2>&1
    total=$(sed -n 's/^summary: //p' "$work/grow.out")
    echo "$n $total"
  done | awk -v unit="$unit" '{ n[NR] = $1; t[NR] = $2 }
    END {
      # The start-up cost is the same for every count; the growth is what each unit adds.
      for (i = 2; i <= NR; i++) {
        per = (t[i] - t[i - 1]) / (n[i] - n[i - 1])
        printf "%6d -> %6d %ss: %10.0f instructions per %s\n", n[i - 1], n[i], unit, per, unit
        if (i > 2 && (per - lo) / lo > rise) rise = (per - lo) / lo
        if (i == 2 || per < lo) lo = per
      }
      printf "largest rise: %.1f%% %s\n", rise * 100, (rise <= 0.2) ? "(linear)" : "(NOT linear)"
    }'
}

linear_growth shape shapes 1000 4000 16000 64000
# A chart's rows: thinning the names of a crowded axis once took work in the square of the rows.
linear_growth row rows 4000 8000 16000
