# The e2e suite list: the database list: the slots it shows, their order, the selection.
# Sourced by e2e.sh over e2e/common.sh.

suite_list() {
  list_unordered
  list_first_slot
  list_first_slot_other_version
}

# Slots out of order and with gaps, trailing backslashes, a key above 200, folders of
# another version or missing, an absolute path; PlayerPath1 absent.
list_unordered() {
  new_game unordered
  local absolute
  absolute="Z:$(printf '%s' "$game" | tr / '\\')\\Db\\Abs"
  for folder in Zeta alpha Mid beta gamma Abs; do version_file "$game/Db/$folder" 11; done
  version_file "$game/Db/Old" 10
  settings <<EOF
PlayerPath3=.\\Db\\Zeta
PlayerPath7=.\\Db\\alpha\\
PlayerPath12=.\\Db\\Mid\\\\\\
PlayerPath200=.\\Db\\beta
PlayerPath201=.\\Db\\gamma
PlayerPath5=.\\Db\\Old
PlayerPath6=\\\\\\
PlayerPath8=.\\Db\\Missing
PlayerPath9=$absolute\\
EOF
  drive unordered <<EOF
start $game
next
list
select 3
list
click 1
next
EOF
  expect unordered <<EOF
dialog zt2019 v11 patch
item 0 6 .\\Db\\alpha
item 1 199 .\\Db\\beta
item 2 11 .\\Db\\Mid
item 3 2 .\\Db\\Zeta
item 4 8 $absolute
selected 0
item 0 6 .\\Db\\alpha
item 1 199 .\\Db\\beta
item 2 11 .\\Db\\Mid
item 3 2 .\\Db\\Zeta
item 4 8 $absolute
selected 3
exit 0
EOF
}

# PlayerPath1 decides the preselection, even when it sorts last; an entry that merely
# begins with another's text does not steal it.
list_first_slot() {
  new_game first_slot
  for folder in Zeta alpha Mid Middle; do version_file "$game/Db/$folder" 11; done
  settings <<'EOF'
PlayerPath1=.\Db\Zeta\
PlayerPath2=.\Db\alpha
PlayerPath3=.\Db\Middle
PlayerPath4=.\Db\Mid
EOF
  drive first_slot <<EOF
start $game
next
list
close
next
EOF
  expect first_slot <<'EOF'
dialog zt2019 v11 patch
item 0 1 .\Db\alpha
item 1 3 .\Db\Mid
item 2 2 .\Db\Middle
item 3 0 .\Db\Zeta
selected 3
exit 0
EOF
}

# PlayerPath1 of another version: the alphabetically first entry is preselected. The same
# folder under two keys gives two entries, each with its own slot.
list_first_slot_other_version() {
  new_game first_slot_other_version
  for folder in Zeta beta; do version_file "$game/Db/$folder" 11; done
  version_file "$game/Db/Old" 12
  settings <<'EOF'
PlayerPath1=.\Db\Old
PlayerPath2=.\Db\Zeta
PlayerPath3=.\Db\beta
PlayerPath9=.\Db\Zeta
EOF
  drive first_slot_other_version <<EOF
start $game
next
list
close
next
EOF
  # The two Zeta entries compare equal, so which of them comes first is the list's affair;
  # between them they must carry both slots.
  local slots
  slots=$(sed -n -E 's/^item [12] ([0-9]+) .*/\1/p' "$work/first_slot_other_version.out" | sort -n |
    tr '\n' ' ')
  [ "$slots" = "1 8 " ] || fail first_slot_other_version "the Zeta entries carry slots $slots"
  sed -i -E 's/^item ([12]) [0-9]+ /item \1 SLOT /' "$work/first_slot_other_version.out"
  expect first_slot_other_version <<'EOF'
dialog zt2019 v11 patch
item 0 2 .\Db\beta
item 1 SLOT .\Db\Zeta
item 2 SLOT .\Db\Zeta
selected 0
exit 0
EOF
}
