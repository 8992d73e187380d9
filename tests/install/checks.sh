# Checks shared by check-install (a cmake --install tree) and check-package
# (an unpacked Debian package). Each check reports what is wrong with fail;
# finish ends the script with the verdict.

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
finish() {
  if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed" >&2
    exit 1
  fi
  echo "all checks passed"
}

# check_file_list ROOT RELATIVE_PATH...: every file is there.
check_file_list() {
  local root=$1 f
  shift
  for f in "$@"; do
    [ -f "$root/$f" ] || fail "missing: $f"
  done
}

# check_modules LIBDIR BIN: the modules the programs open (the FTP client on
# libcurl, the password vault on QtKeychain, the backup files on libzip) are
# in LIBDIR/corvane and find every library they need; the programs
# themselves do not load libcurl, QtKeychain or libzip.
check_modules() {
  local libdir=$1 bin=$2 module program needed
  for module in corvane-remote.so corvane-keyring.so corvane-zip.so; do
    if [ ! -f "$libdir/corvane/$module" ]; then
      fail "missing module: $libdir/corvane/$module"
      continue
    fi
    needed=$(ldd "$libdir/corvane/$module" 2>&1) || fail "ldd $module: $needed"
    ! grep -q 'not found' <<<"$needed" || fail "$module lacks libraries: $(grep 'not found' <<<"$needed")"
  done
  grep -q 'libcurl' <<<"$(ldd "$libdir/corvane/corvane-remote.so" 2>&1)" || fail "corvane-remote.so does not link libcurl"
  grep -q 'qt6keychain' <<<"$(ldd "$libdir/corvane/corvane-keyring.so" 2>&1)" ||
    fail "corvane-keyring.so does not link QtKeychain"
  grep -q 'libzip' <<<"$(ldd "$libdir/corvane/corvane-zip.so" 2>&1)" || fail "corvane-zip.so does not link libzip"
  for program in "$bin"/*; do
    needed=$(objdump -p "$program" | sed -n 's/^ *NEEDED *//p')
    ! grep -q -E 'libcurl|qt6keychain|libzip' <<<"$needed" || fail "${program##*/} links libcurl, QtKeychain or libzip itself"
  done
}

# check_programs BIN GUI(yes|no): --version and --help of every program, the
# wizard's without any display (it must not start Qt's GUI to answer).
check_programs() {
  local bin=$1 gui=$2 program out versions=()
  local programs=(corvane-cli corvane-db)
  [ "$gui" = yes ] && programs+=(corvane)
  for program in "${programs[@]}"; do
    if ! out=$(env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb "$bin/$program" --version 2>&1); then
      fail "$program --version failed: $out"
      continue
    fi
    [[ $out =~ ^$program\ [0-9]+\.[0-9]+\.[0-9]+$ ]] || fail "$program --version said: $out"
    versions+=("${out##* }")
    out=$(env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb "$bin/$program" --help 2>&1) ||
      fail "$program --help failed: $out"
    [[ $out == "Usage:"* ]] || fail "$program --help said: ${out:0:200}"
  done
  [ "$(printf '%s\n' "${versions[@]}" | sort -u | wc -l)" -eq 1 ] || fail "versions differ: ${versions[*]}"
}

# check_manual_pages MANDIR: each page formats without a warning from man
# (the way lintian checks them) and names its program.
check_manual_pages() {
  local page warnings
  for page in "$1"/man1/*.1.gz; do
    warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "${page##*/}: $warnings"
    grep -q '^\.SH NAME' <<<"$(zcat "$page")" || fail "${page##*/}: no NAME section"
  done
  # corvane-cli's FILES name every file it keeps, the copies of records too.
  # (Each check reads a whole text: with pipefail, `producer | grep -q` fails
  # whenever grep stops reading before the producer has written all.)
  local cli_page
  cli_page=$(zcat "$1/man1/corvane-cli.1.gz" | sed 's/\\-/-/g')
  for file in Corvane.ini record-state.sqlite journal.db corvane-cli.log; do
    grep -qF "$file" <<<"$cli_page" || fail "corvane-cli.1: FILES does not name $file"
  done
}

# completions SCRIPT WORD...: what bash offers for the last word (one a line).
completions() {
  local script=$1
  shift
  bash -c '
    source /usr/share/bash-completion/bash_completion
    source "$0"
    COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); COMP_LINE="$*"; COMP_POINT=${#COMP_LINE}
    func=$(complete -p "$1" | sed "s/.*-F \([^ ]*\) .*/\1/")
    "$func" 2>/dev/null
    printf "%s\n" "${COMPREPLY[@]}" | sort' "$script" "$@"
}

# expect_completion SCRIPT EXPECTED WORD...: the offer is exactly EXPECTED
# (words separated by blanks, sorted).
expect_completion() {
  local script=$1 expected=$2 got
  shift 2
  got=$(completions "$script" "$@" | xargs)
  [ "$got" = "$expected" ] || fail "completion of '$*': '$got', expected '$expected'"
}

# check_completion COMPLETIONDIR BIN: the completion offers commands, values
# and options, and every option it offers is one the program accepts.
check_completion() {
  local dir=$1 bin=$2 option command out
  if [ ! -f /usr/share/bash-completion/bash_completion ]; then
    fail "bash-completion is not installed (scripts/setup installs it)"
    return
  fi
  expect_completion "$dir/corvane-cli" "history run show undo" corvane-cli ""
  expect_completion "$dir/corvane-cli" "ask no yes" corvane-cli run --smart-delete ""
  XDG_STATE_HOME=$(mktemp -d) expect_completion "$dir/corvane-cli" "last" corvane-cli --dry-run undo ""
  expect_completion "$dir/corvane-cli" "ask no yes" corvane-cli run --smart-delete=""
  expect_completion "$dir/corvane-cli" "appointments,todo" corvane-cli run --data-sets appointments,t
  expect_completion "$dir/corvane-db" "create delete demo dict export get import stamp" corvane-db ""
  expect_completion "$dir/corvane-db" "appointments phone todo" corvane-db create x.isd ""

  # An option taking a value swallows the --help after it; try it both ways.
  for option in $(completions "$dir/corvane-cli" corvane-cli run -); do
    out=$("$bin/corvane-cli" run "$option" --help 2>&1) || out=$("$bin/corvane-cli" run "$option=x" --help 2>&1) ||
      fail "corvane-cli does not accept the completed option $option: ${out:0:200}"
  done
  for command in $(completions "$dir/corvane-db" corvane-db ""); do
    out=$("$bin/corvane-db" "$command" 2>&1 </dev/null) && continue
    [[ $out != *"unknown command"* ]] || fail "corvane-db does not know the completed command $command"
  done
}

# check_units UNITDIR BIN MANDIR: the templates, as the instance "check",
# pass systemd-analyze verify with their program at BIN and their
# documentation in MANDIR.
check_units() {
  local units=$1 bin=$2 man=$3 dir out
  dir=$(mktemp -d)
  mkdir -p "$dir/run" "$dir/units"
  chmod 700 "$dir/run"
  grep -q '^ExecStart=/[^ ]*/corvane-cli run ' "$units/corvane-sync@.service" ||
    fail "corvane-sync@.service does not run corvane-cli run by its full path"
  sed "s#^ExecStart=/[^ ]*/corvane-cli #ExecStart=$bin/corvane-cli #" "$units/corvane-sync@.service" \
    >"$dir/units/corvane-sync@check.service"
  cp "$units/corvane-sync@.timer" "$dir/units/corvane-sync@check.timer"
  out=$(cd "$dir/units" && XDG_RUNTIME_DIR=$dir/run MANPATH=$man \
    systemd-analyze verify --user ./corvane-sync@check.timer ./corvane-sync@check.service 2>&1) ||
    fail "systemd-analyze verify: $out"
  [ -z "$out" ] || fail "systemd-analyze verify: $out"
  rm -rf "$dir"
}

# check_desktop_files SHAREDIR: the desktop entry and the AppStream data
# validate, and the entry's program and icon are there.
check_desktop_files() {
  local share=$1 desktop out icon exec
  desktop=$share/applications/org.corvane.Corvane.desktop
  out=$(desktop-file-validate "$desktop" 2>&1) || fail "desktop-file-validate: $out"
  [ -z "$out" ] || fail "desktop-file-validate: $out"
  out=$(appstreamcli validate --no-net "$share/metainfo/org.corvane.Corvane.metainfo.xml" 2>&1) ||
    fail "appstreamcli validate: $out"
  icon=$(sed -n 's/^Icon=//p' "$desktop")
  [ -f "$share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "the desktop entry's icon $icon is not installed"
  exec=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")
  [ -x "$share/../bin/$exec" ] || fail "the desktop entry's program $exec is not installed"
}

# Debian's hardening, as lintian and hardening-check look for it: every
# file given has a read-only relocation segment and binds all its symbols
# at start-up (full RELRO); with --programs, the files also call the stack
# protector and fortified library functions.
check_hardening() {
  local programs=no file symbols
  if [ "$1" = --programs ]; then programs=yes; shift; fi
  for file in "$@"; do
    grep -q GNU_RELRO <<<"$(readelf -lW "$file")" || fail "${file##*/} has no RELRO segment"
    grep -q -E 'BIND_NOW|FLAGS_1.* NOW' <<<"$(readelf -dW "$file")" || fail "${file##*/} does not bind at start-up (BIND_NOW)"
    [ "$programs" = yes ] || continue
    symbols=$(readelf --dyn-syms -W "$file")
    grep -q '__stack_chk_fail' <<<"$symbols" || fail "${file##*/} has no stack protector"
    grep -q -E '__[a-z0-9_]+_chk\b' <<<"$symbols" || fail "${file##*/} calls no fortified function"
  done
}
