# The e2e suite conventions: the utility with a library of either calling convention.
# Sourced by e2e.sh over e2e/common.sh.

suite_conventions() {
  # The utility runs the same with a library that pops its own arguments and one that
  # leaves that to the caller.
  for convention in stdcall cdecl; do
    demo_game "$convention" "$convention"
    local zt=$game/Databases/zt2019
    export_records "$zt" "$work/$convention.before"
    model "$convention" "$work/$convention.before" "$work/$convention.after" "matched 72 rules 72"
    correct_once "$convention"
    expect "$convention" <<EOF
dialog zt2019 v11 patch
message zt2019fix | $M_SUCCESS | OK
dialog zt2019 v11 patch
exit 0
EOF
    check_records "$convention" "$zt" "$work/$convention.after"
  done
}
