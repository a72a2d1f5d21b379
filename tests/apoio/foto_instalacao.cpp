// Snapshots of an installation for all-or-nothing tests.
#include "tests/apoio/foto_instalacao.hpp"

#include <algorithm>
#include <set>

#include "nucleo/base/utilidades.hpp"
#include "tests/apoio/temporario.hpp"

namespace lirno::teste {

namespace fs = std::filesystem;

namespace {

// A missing root adds nothing; symlink_status still counts a root that is a broken link as
// present. Iteration stops at the first error. Keys join the prefix and the relative generic path,
// so /b/Apps/x.exe under root /b with prefix "base" becomes "base/Apps/x.exe". Links are recorded
// by their target rather than followed, and files by size and SHA-256.
void percorrer(const fs::path& raiz, const std::string& prefixo,
               std::map<std::string, std::string>& saida) {
  std::error_code ec;
  if (!fs::exists(fs::symlink_status(raiz, ec))) return;
  for (auto it = fs::recursive_directory_iterator(raiz, ec); !ec && it != fs::end(it);
       it.increment(ec)) {
    const fs::path& p = it->path();
    const std::string chave = prefixo + "/" + p.lexically_relative(raiz).generic_string();
    const fs::file_status st = fs::symlink_status(p, ec);
    if (fs::is_symlink(st)) {
      saida[chave] = "link -> " + fs::read_symlink(p, ec).string();
    } else if (fs::is_directory(st)) {
      saida[chave] = "pasta";
    } else {
      const std::string bytes = ler(p);
      saida[chave] = std::to_string(bytes.size()) + " bytes " + calcular_sha256(bytes);
    }
  }
}

}  // namespace

FotoDaInstalacao fotografar(const Ambiente& ambiente, const plataforma::Registro& registro) {
  FotoDaInstalacao f;
  percorrer(ambiente.pasta_base, "base", f.entradas);
  percorrer(ambiente.pasta_atalhos, "atalhos", f.entradas);
  // A missing estado.json leaves `estado` empty, so a missing file and an empty file compare
  // equal.
  f.registro = despejar(registro);
  std::error_code ec;
  const fs::path estado = ambiente.pasta_base / "Estado" / "estado.json";
  if (fs::exists(estado, ec)) f.estado = ler(estado);
  return f;
}

// Works on a copy. A folder is dropped only if it is present, is a folder, and every entry under
// it is itself in the list. With {"base/Apps", "base/Apps/editor"} and nothing else beneath them,
// both are dropped.
FotoDaInstalacao sem_pastas_vazias(FotoDaInstalacao foto, const std::vector<std::string>& pastas) {
  for (const std::string& pasta : pastas) {
    const auto it = foto.entradas.find(pasta);
    if (it == foto.entradas.end() || it->second != "pasta") continue;
    bool vazia = true;
    for (const auto& [chave, _] : foto.entradas)
      if (chave.starts_with(pasta + "/") &&
          std::find(pastas.begin(), pastas.end(), chave) == pastas.end())
        vazia = false;
    if (vazia) foto.entradas.erase(it);
  }
  return foto;
}

// Walks the union of keys, so an entry on only one side appears with "(nada)" on the other side.
std::string diferencas(const FotoDaInstalacao& antes, const FotoDaInstalacao& depois) {
  std::string s;
  std::set<std::string> chaves;
  for (const auto& [k, _] : antes.entradas) chaves.insert(k);
  for (const auto& [k, _] : depois.entradas) chaves.insert(k);
  for (const std::string& k : chaves) {
    const auto a = antes.entradas.find(k);
    const auto d = depois.entradas.find(k);
    const std::string va = a == antes.entradas.end() ? "(nada)" : a->second;
    const std::string vd = d == depois.entradas.end() ? "(nada)" : d->second;
    if (va != vd) s += k + ": " + va + " => " + vd + "\n";
  }
  std::set<std::string> chaves_registro;
  for (const auto& [k, _] : antes.registro) chaves_registro.insert(k);
  for (const auto& [k, _] : depois.registro) chaves_registro.insert(k);
  for (const std::string& k : chaves_registro) {
    const auto a = antes.registro.find(k);
    const auto d = depois.registro.find(k);
    // Each registry key that was added, removed or changed is printed on its own, with its before
    // and after values.
    if (a == antes.registro.end() || d == depois.registro.end() || a->second != d->second) {
      ConteudoDoRegistro ca, cd;
      if (a != antes.registro.end()) ca.insert(*a);
      if (d != depois.registro.end()) cd.insert(*d);
      s += "registro antes:\n" + descrever(ca) + "registro depois:\n" + descrever(cd);
    }
  }
  if (antes.estado != depois.estado)
    s += "estado.json antes:\n" + antes.estado + "\nestado.json depois:\n" + depois.estado + "\n";
  return s;
}

// gtest prints this summary of counts instead of the full maps.
void PrintTo(const FotoDaInstalacao& foto, std::ostream* saida) {
  *saida << foto.entradas.size() << " entradas, " << foto.registro.size()
         << " chaves de registro, estado.json de " << foto.estado.size() << " bytes";
}

}  // namespace lirno::teste
