#!/usr/bin/env bash
# scripts/demo with its port taken by another demo host and with it free: a copy of the
# script beside stand-ins for scripts/setup and scripts/run, a cmake that builds nothing, and
# the built demo host in a build folder of the test's own.
#   demo_test.sh SOURCE_FOLDER LIRNO_DEMO
set -uo pipefail
raiz="$1"
host="$2"
falhas=0
falhar() {
  echo "FALHA: $*"
  falhas=$((falhas + 1))
}

tmp="$(mktemp -d)"
outro=""
parar_outro() {
  [ -n "$outro" ] || return 0
  kill "$outro" 2>/dev/null
  wait "$outro" 2>/dev/null
  outro=""
}
trap 'parar_outro; rm -rf "$tmp"' EXIT
build="$tmp/build"
mkdir -p "$tmp/raiz/scripts" "$tmp/bin" "$build/ferramentas"
cp "$raiz/scripts/demo" "$tmp/raiz/scripts/demo"
printf '#!/bin/bash\n' >"$tmp/raiz/scripts/setup"
printf '#!/bin/bash\n' >"$tmp/bin/cmake"
touch "$build/CMakeCache.txt"
ln -s "$host" "$build/ferramentas/lirno-demo"
"$host" chaves "$build/demo" >/dev/null || exit 1
porta="$(cat "$build/demo/porta")"

# The catalog as the demo launcher reaches it: the host's port, over the folder's authority.
catalogo() {
  curl -sf --max-time 30 --cacert "$build/demo/ca.pem" \
    --connect-to "baixar.lirno.test:443:127.0.0.1:$porta" \
    https://baixar.lirno.test/catalogo.json -o /dev/null
}
export -f catalogo
export build porta
# The launcher's stand-in writes down what it was given and whether the host served then.
cat >"$tmp/raiz/scripts/run" <<'F'
#!/bin/bash
{
  echo "perfil=$LIRNO_PERFIL"
  echo "programa=$LIRNO_PROGRAMA"
  echo "argumentos=$*"
  if catalogo; then echo "catalogo servido"; fi
} >"$REGISTRO"
F
chmod +x "$tmp/raiz/scripts/"* "$tmp/bin/cmake"
perfil="$build/perfil-demo"

# Each case: whether another demo host holds the port, the script's arguments, the exit
# code; with the port taken nothing else may happen.
casos=(
  "sim||1"
  "sim|--novo|1"
  "nao|--bandeja|0"
  "nao|--novo --bandeja|0"
)
for caso in "${casos[@]}"; do
  IFS='|' read -r ocupada argumentos codigo_esperado <<<"$caso"
  if [ "$ocupada" = sim ] && [ -z "$outro" ]; then
    rm -rf "$tmp/outra"
    cp -r "$build/demo" "$tmp/outra"
    exec {leitura}< <(exec "$host" servir "$tmp/outra")
    outro=$!
    if ! read -r -t 60 -u "$leitura" linha || [[ "$linha" != "lirno-demo: servindo "* ]]; then
      echo "FALHA: the other demo host did not start: ${linha:-}"
      exit 1
    fi
  elif [ "$ocupada" = nao ]; then
    parar_outro
  fi
  rm -rf "$perfil" "$tmp/registro"
  mkdir -p "$perfil"
  touch "$perfil/marca"
  # shellcheck disable=SC2086  # the arguments are words of the case
  saida="$(env -u WAYLAND_DISPLAY -u LIRNO_PERFIL DISPLAY=:0 PATH="$tmp/bin:$PATH" \
    LIRNO_BUILD="$build" REGISTRO="$tmp/registro" bash "$tmp/raiz/scripts/demo" $argumentos 2>&1)"
  codigo=$?
  [ "$codigo" = "$codigo_esperado" ] || falhar "[$caso] exit $codigo: $saida"
  novo=0
  [[ " $argumentos " != *" --novo "* ]] || novo=1
  if [ "$ocupada" = sim ]; then
    [ ! -e "$tmp/registro" ] || falhar "[$caso] the launcher started: $(cat "$tmp/registro")"
    [ -e "$perfil/marca" ] || falhar "[$caso] the profile was emptied"
    grep -q "^scripts/demo: .*127\.0\.0\.1:$porta\b" <<<"$saida" ||
      falhar "[$caso] no message of the script's naming port $porta: $saida"
    grep -q "Feche o que usa a porta $porta" <<<"$saida" ||
      falhar "[$caso] the message does not say what to do: $saida"
    catalogo || falhar "[$caso] the other demo host no longer serves"
  else
    registro="$(cat "$tmp/registro" 2>/dev/null)"
    esperado="perfil=$perfil
programa=$build/demo/bin/lnlauncher-app.exe
argumentos=--bandeja
catalogo servido"
    [ "$registro" = "$esperado" ] || falhar "[$caso] the launcher got '$registro'"
    if [ -e "$perfil/marca" ]; then tem=0; else tem=1; fi
    [ "$tem" = "$novo" ] || falhar "[$caso] profile emptied=$tem, expected $novo"
    grep -q "^lirno-demo: servindo baixar.lirno.test em 127.0.0.1:$porta$" <<<"$saida" ||
      falhar "[$caso] the host's ready line was not shown: $saida"
    ! catalogo || falhar "[$caso] the host still serves after the script"
  fi
done

((falhas == 0)) || exit 1
echo "scripts/demo: ok"
