# The width of the bracket and |f(m)| after every pass of the two cases, on a
# logarithmic scale, from the rows of `biseccion_trace --csv`:
#
#   build/examples/biseccion_trace --csv > build/trace.csv
#   gnuplot -e "csv='build/trace.csv'" docs/trace.gp > build/trace.svg
#   cp build/trace.csv build/trace.svg docs/
#
# The width halves exactly on every pass, a straight line of slope -1 in
# log2; |f(m)| follows it only on average.
set terminal svg size 800,500 dynamic enhanced font "sans,13" background rgb "white"
set datafile separator ","
set logscale y 2
set format y "2^{%L}"
set yrange [2**-36:2**4]
set ytics 2**4
set xrange [0:33]
set xtics 4
set grid
set key top right
set xlabel "pass"
set ylabel "width of the bracket after the pass, |f(m)|"
# Column 1 is the case, 2 the pass, 6 f(m), 9 the width; every ::1 skips the
# header line.
pol_only(v) = strcol(1) eq "pol" ? v : NaN
sin_only(v) = strcol(1) eq "sin" ? v : NaN
plot csv every ::1 using 2:(pol_only($9)) with lines lw 2 lc rgb "#1f77b4" title "pol: width", \
     csv every ::1 using 2:(pol_only(abs($6))) with linespoints pt 7 ps 0.6 lc rgb "#1f77b4" title "pol: |f(m)|", \
     csv every ::1 using 2:(sin_only($9)) with lines lw 2 dt 2 lc rgb "#d62728" title "sin: width", \
     csv every ::1 using 2:(sin_only(abs($6))) with linespoints pt 5 ps 0.6 lc rgb "#d62728" title "sin: |f(m)|"
