#!/usr/bin/env bash
# scripts/configurar: a folder configured for run (or demo) and then for test keeps every
# command that builds the launcher, its tools and the demo, and every generated file, so
# that scripts/test after scripts/run compiles nothing again.
set -euo pipefail
raiz="$1"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
unset LIRNO_CMAKE_ARGS
export LIRNO_BUILD="$tmp/build"
alvos=(lnlauncher-app ln-ativos ln-comando ln-permissoes lirno-demo lnlauncher-demo)

retrato() {
  ninja -C "$LIRNO_BUILD" -t commands "${alvos[@]}"
  (cd "$LIRNO_BUILD" && find gerado -type f -printf '%p %T@\n' | sort)
}
for primeiro in run demo; do
  rm -rf "$LIRNO_BUILD"
  "$raiz/scripts/configurar" "$primeiro" >/dev/null
  retrato >"$tmp/antes"
  "$raiz/scripts/configurar" test >/dev/null
  retrato >"$tmp/depois"
  if ! diff "$tmp/antes" "$tmp/depois" >"$tmp/diferenca"; then
    echo "FALHA: test after $primeiro changes what $primeiro built:"
    head -c 4000 "$tmp/diferenca"
    exit 1
  fi
done
echo "scripts/configurar: ok"
