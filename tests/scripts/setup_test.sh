#!/usr/bin/env bash
# scripts/setup: the package lists of each command, and what it does when packages are
# missing, run against fake dpkg-query, id, sudo, apt-get and npm in a PATH of their own.
set -uo pipefail
raiz="$1"
falhas=0
falhar() {
  echo "FALHA: $*"
  falhas=$((falhas + 1))
}
contem() { grep -Fqx -- "$2" <<<"$1"; }

# Used only by the tests, the benchmarks and the fuzz targets.
so_testes=(clang-14 libclang-rt-14-dev libgtest-dev libgmock-dev libbenchmark-dev chromium
  liblnk-utils minisign unzip libarchive-tools xvfb xauth curl python3)
# What building the launcher, its tools and the demo needs.
construir=(g++ cmake ninja-build pkg-config nodejs libwebkit2gtk-4.1-dev libgtk-3-dev
  libsodium-dev libzip-dev libcurl4-openssl-dev libssl-dev)

for comando in run demo test fuzz; do
  lista="$(bash "$raiz/scripts/setup" --lista "$comando")" || falhar "--lista $comando failed"
  for p in "${construir[@]}"; do
    contem "$lista" "$p" || falhar "$comando does not install $p"
  done
  for p in "${so_testes[@]}"; do
    case "$comando:$p" in
      test:clang-14 | test:libclang-rt-14-dev) esperado=0 ;;
      test:* | fuzz:clang-14 | fuzz:libclang-rt-14-dev) esperado=1 ;;
      *) esperado=0 ;;
    esac
    if contem "$lista" "$p"; then tem=1; else tem=0; fi
    [ "$tem" = "$esperado" ] || falhar "$comando: $p listed=$tem, expected $esperado"
  done
  # Debian's npm, which the set-up installs where no npm is on the PATH.
  contem "$lista" npm || falhar "$comando does not list npm"
  if [ "$comando" = test ]; then npm_esperado="npm ci"; else npm_esperado="npm ci --omit=dev"; fi
  contem "$lista" "$npm_esperado" || falhar "$comando: not '$npm_esperado'"
done

# Without the development packages npm installs the fonts the build reads, nothing else.
producao="$(node -e 'console.log(Object.keys(require(process.argv[1]).dependencies).join("\n"))' \
  "$raiz/package.json")"
while read -r p; do
  case "$p" in @fontsource/*) ;; *) falhar "package.json: $p is not a build dependency" ;; esac
done <<<"$producao"

# A copy of the script beside a lockfile already installed, so that npm has nothing to do.
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/raiz/scripts" "$tmp/raiz/node_modules" "$tmp/bin" "$tmp/sistema"
cp "$raiz/scripts/setup" "$tmp/raiz/scripts/setup"
echo '{}' >"$tmp/raiz/package-lock.json"
cp "$tmp/raiz/package-lock.json" "$tmp/raiz/node_modules/.lockfile-instalado"
# The system's programs the script runs, linked in a folder of their own, apart from the
# stand-ins made executable below: a chmod through a link changes the program itself. Their
# change times are read now and checked at the end.
sistema=(dirname cmp cp touch env cat)
declare -A mudanca=()
for t in "${sistema[@]}"; do
  ln -s "$(command -v "$t")" "$tmp/sistema/$t"
  mudanca[$t]="$(stat -L -c %z "$tmp/sistema/$t")"
done
# dpkg-query reports every package asked for as installed, except those in FALTANDO.
cat >"$tmp/bin/dpkg-query" <<'F'
#!/bin/bash
shift 2
for p in "$@"; do
  case " $FALTANDO " in *" $p "*) echo "un  $p" ;; *) echo "ii  $p" ;; esac
done
F
# shellcheck disable=SC2016  # the fakes expand their variables when they run
{
  printf '#!/bin/bash\necho "$UID_FALSO"\n' >"$tmp/bin/id"
  printf '#!/bin/bash\necho "apt-get $*" >>"$REGISTRO"\n' >"$tmp/bin/apt-get"
  printf '#!/bin/bash\necho "npm $*" >>"$REGISTRO"\n' >"$tmp/bin/npm"
  printf '#!/bin/bash\necho "sudo" >>"$REGISTRO"\nexec "$@"\n' >"$tmp/sudo"
}
chmod +x "$tmp/bin/"* "$tmp/sudo" || falhar "chmod of the stand-ins failed"

# Each case: uid, sudo present, missing packages; the calls expected and the exit code.
casos=(
  "1000|sim||0|"
  "1000|nao||0|"
  "1000|sim|g++ libgtk-3-dev|0|sudo;apt-get update -qq;apt-get install -y -qq --no-install-recommends g++ libgtk-3-dev"
  "0|nao|libgtk-3-dev|0|apt-get update -qq;apt-get install -y -qq --no-install-recommends libgtk-3-dev"
  "1000|nao|g++ libgtk-3-dev|1|"
)
for caso in "${casos[@]}"; do
  IFS='|' read -r uid com_sudo faltando codigo_esperado chamadas <<<"$caso"
  rm -f "$tmp/registro" "$tmp/bin/sudo"
  [ "$com_sudo" = nao ] || ln -s "$tmp/sudo" "$tmp/bin/sudo"
  saida="$(PATH="$tmp/bin:$tmp/sistema" UID_FALSO="$uid" FALTANDO="$faltando" \
    REGISTRO="$tmp/registro" "$BASH" "$tmp/raiz/scripts/setup" run 2>&1)"
  codigo=$?
  [ "$codigo" = "$codigo_esperado" ] || falhar "[$caso] exit $codigo: $saida"
  feitas="$(grep -v '^sudo$' "$tmp/registro" 2>/dev/null | paste -sd';' -)"
  if grep -qx sudo "$tmp/registro" 2>/dev/null; then feitas="sudo;$feitas"; fi
  [ "$feitas" = "$chamadas" ] || falhar "[$caso] calls '$feitas', expected '$chamadas'"
  if [ "$codigo_esperado" = 1 ]; then
    contem "$saida" "scripts/setup: these Debian packages are missing: $faltando" ||
      falhar "[$caso] does not name the missing packages: $saida"
    contem "$saida" "  apt-get update && apt-get install --no-install-recommends $faltando" ||
      falhar "[$caso] does not give the command to run as root: $saida"
  fi
done

for t in "${sistema[@]}"; do
  [ "$(stat -L -c %z "$tmp/sistema/$t")" = "${mudanca[$t]}" ] ||
    falhar "the test changed $(readlink "$tmp/sistema/$t")"
done

((falhas == 0)) || exit 1
echo "scripts/setup: ok"
