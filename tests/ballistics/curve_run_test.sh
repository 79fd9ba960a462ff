#!/usr/bin/env bash
# End-to-end runs of the curve windows through the headless front end with the shipped
# menus and windows: the plot of three loads with its cursor, the pressure curve, each
# reason of why-no-solution, the comparison, the metric view and the Curves pull-down (from
# Options) are compared with the golden copies in tests/golden/curves, and so is a load
# sheet printed to a file. Every window leaves the screen behind it as it was, and the records as they were.
# With TARNO_UPDATE_GOLDEN=1 the screens and the sheet replace the golden copies.
#
#   curve_run_test.sh TARNO APP_FILES GOLDEN_DIR
set -u
source "$(dirname "$0")/run_lib.sh" cur "$@"
# The printer is an ordinary file.
export FTPRN="$work/printer"

# same RUN A B [ROW]: screens A and B of run RUN are the same, characters and colours, from
# screen row ROW (1) down; row 3 leaves out the clock, which shows once time has passed.
same() {
  local from=${4:-1}
  for ext in txt attr; do
    cmp -s <(tail -n +"$from" "$work/$1/$2.$ext") <(tail -n +"$from" "$work/$1/$3.$ext") ||
      fail "$1: $3.$ext is not $2.$ext"
  done
}

quit='<Esc> <Enter>'
mkdir -p "$work/data"
# In name order: 308 WIN, 50 BMG, 9 MM, then the five without a solution.
"$files" loads "$work/data" \
  "308 WIN:62.0,168,44.0,0.308,0,2650,24.0,2.0,0.3" \
  "9 MM:35.0,115,5.0,0.355,0,1150,4.0,0.8,0.1" \
  "50 BMG:55.0,700,230.0,0.510,0,2750,29.0,3.9,0.6" \
  "A SHORT:62.0,168,44.0,0.308,0,2650,2.0,2.0,0.0" \
  "B SLOW:5.0,168,44.0,0.308,0,2650,24.0,2.0,0.3" \
  "C FRICTION:26.0,168,44.0,0.308,999,2650,24.0,2.0,0.3" \
  "D FAST:999.9,10,100.0,0.308,0,9999,24.0,2.0,0.3" \
  "E NO WEIGHT:62.0,0,44.0,0.308,0,2650,24.0,2.0,0.3"
sums() { md5sum "$work/data/TARNO1.DAT" "$work/data/TARNO1.K1" | cut -d' ' -f1; }
before=$(sums)

# The plot of the rifle with its cursor, the metric view, the pressure curve; the pistol
# and the long case whose short barrels are empty.
run plot "<screen form_rifle> <F2> <screen plot_rifle> <Left*4> <screen plot_cursor_20> <Home> <screen plot_cursor_1> <End> <screen plot_cursor_30> <F7> <screen plot_metric> <F7> <Esc> <screen after_plot> <F3> <screen pressure> <Home> <Right*2> <screen pressure_cursor_3> <Esc> <screen after_pressure> <Down> <F2> <screen plot_short_empty> <Esc> <Down> <screen form_pistol> <F2> <screen plot_pistol> <Esc> <screen after_pistol> $quit"
screen plot plot_rifle plot_cursor_20 plot_cursor_1 plot_cursor_30 plot_metric pressure \
  pressure_cursor_3 plot_short_empty plot_pistol
same plot form_rifle after_plot
same plot form_rifle after_pressure
same plot form_pistol after_pistol

# Each reason of why-no-solution, and the window over a load that has one.
run why "<End> <F4> <screen why_zero> <Esc> <Up> <F4> <screen why_velocity> <Esc> <Up> <F4> <screen why_friction> <Esc> <Up> <F4> <screen why_pressure> <F7> <screen why_pressure_metric> <F7> <Esc> <Up> <screen form_short> <F4> <screen why_travel> <Esc> <screen after_why> <F3> <screen pressure_none> <Esc> $quit"
screen why why_zero why_velocity why_friction why_pressure why_pressure_metric why_travel \
  pressure_none
same why form_short after_why

# Compare: the list opens on the current record; Down picks 50 BMG; the table, the chart
# and the table in metric units.
run compare "<screen form_compare> <F5> <wait 1> <screen compare_list> <Down> <Enter> <screen compare_table> <Tab> <screen compare_chart> <Tab> <F7> <screen compare_metric> <F7> <Esc> <screen after_compare> $quit"
screen compare compare_list compare_table compare_chart compare_metric
same compare form_compare after_compare

# The Curves pull-down beside its item, the last of Options, and its help; the plot run from
# it and closed gives the menus back as they were; the metric switch from the menu, kept for
# the next run; Esc goes back to Options, then to the bar.
run menu "<Right*3> <screen menu_bar> <Enter> <Down*2> <screen menu_options> <Enter> <screen menu_curves> <F1> <screen menu_curves_help> <Esc> <Enter> <screen menu_plot> <Esc> <screen menu_after_plot> <Down*5> <Enter> <wait 1> <screen metric_switched> <wait 5> <Esc> <screen menu_back_options> <Esc> <screen menu_back_bar> $quit"
screen menu menu_curves menu_curves_help metric_switched
same menu menu_curves menu_after_plot 3
grep -q "Velocity Plot" "$work/menu/menu_plot.txt" || fail "menu: Velocity plot opened no plot"
same menu menu_options menu_back_options 3
same menu menu_bar menu_back_bar 3
run next "<F2> <screen plot_next_start> <F7> <Esc> $quit"
grep -q "m/s" "$work/next/plot_next_start.txt" || fail "next: the metric choice was not kept"
run stored "<F2> <screen plot_stored_again> <Esc> $quit"
grep -q "ft/s" "$work/stored/plot_stored_again.txt" || fail "stored: the stored units did not come back"

# The load sheet of the rifle printed to the file that PRN names.
: > "$work/printer"
run sheet "<F6> <wait 1> <screen sheet_prompt> <Enter> <wait 5> <screen after_sheet> $quit"
screen sheet sheet_prompt
keep "$work/printer" "$golden/load_sheet.prn"
grep -q $'\f' "$work/printer" || fail "sheet: no form feed at the end"

[ "$(sums)" = "$before" ] || fail "the record files changed, though no record was edited"
"$files" verify "$work/data" --every-record > "$work/verify.out" ||
  fail "verifier: $(cat "$work/verify.out")"

# F10 on a load without a solution opens why-no-solution once, and the record is stored.
run after_f10 "<Ins> \"NEW SLOW\" <Enter> \"5.0\" <Enter> \"168\" <Enter> \"44.0\" <Enter> \"0.308\" <Enter> <Enter> \"2650\" <Enter> \"24.0\" <Enter> \"2.0\" <Enter> \"0.3\" <F10> <wait 1> <screen why_after_f10> <Esc> <screen after_f10_closed> $quit"
screen after_f10 why_after_f10
grep -q "Why No Solution" "$work/after_f10/after_f10_closed.txt" &&
  fail "after_f10: the window stayed open"
"$files" keys "$work/data" | grep -qx "NEW SLOW" || fail "after_f10: the record was not stored"

finish "curve windows"
