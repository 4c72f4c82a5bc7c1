# The batch's time per bracket in calls of 4, 1,024 and 65,536 lanes, at
# each kernel, beside a loop of single solves and the method written by
# hand in AVX2, on a logarithmic scale, from the CSV of bench/figure.sh:
#
#   bench/figure.sh build-bench > build-bench/batch.csv
#   gnuplot -e "csv='build-bench/batch.csv'" docs/batch.gp > build-bench/batch.svg
#
# Column 1 is the lanes a call, each other column one series; an empty
# cell (a kernel that the processor lacks) is left out.
set terminal svg size 900,500 dynamic enhanced font "sans,13" background rgb "white"
set datafile separator ","
set datafile missing ""
# The columns of the data lines, counted before any range is set.
stats csv skip 2 nooutput
set key autotitle columnheader outside right top
set logscale y 2
set grid ytics
set xrange [-0.3:2.3]
set xlabel "lanes a call"
set ylabel "nanoseconds per bracket"
set style data linespoints
plot for [c = 2:STATS_columns] csv using 0:c:xtic(1) lw 2 pt 7 ps 0.8
