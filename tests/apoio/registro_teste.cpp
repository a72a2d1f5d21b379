// Dumping an emulated hive for tests.
#include "tests/apoio/registro_teste.hpp"

namespace lirno::teste {

namespace {

// Depth-first walk that records a key only when it has at least one value, then recurses into
// every subkey. Paths join with a backslash except at the root, where the empty path turns "A"
// into "A" rather than "\A". A key whose subkeys cannot be listed simply ends its branch.
void descer(const plataforma::Registro& r, plataforma::Colmeia c, const std::string& chave,
            ConteudoDoRegistro& saida) {
  if (auto v = r.valores(c, chave); v.ok() && !v->empty()) saida[chave] = *v;
  auto subs = r.subchaves(c, chave);
  if (!subs.ok()) return;
  for (const std::string& s : *subs) descer(r, c, chave.empty() ? s : chave + "\\" + s, saida);
}

}  // namespace

ConteudoDoRegistro despejar(const plataforma::Registro& registro, plataforma::Colmeia colmeia) {
  ConteudoDoRegistro c;
  // The empty path stands for the hive's root, so the walk covers the whole hive and the map
  // returns keys sorted by path.
  descer(registro, colmeia, "", c);
  return c;
}

std::string descrever(const ConteudoDoRegistro& conteudo) {
  std::string s;
  for (const auto& [chave, valores] : conteudo) {
    s += chave + "\n";
    for (const auto& [nome, v] : valores) {
      // An empty value name prints as "(default)". Text values are quoted, numbers are printed in
      // decimal, and any other type shows only its byte count.
      s += "  " + (nome.empty() ? std::string("(default)") : nome) + " = ";
      switch (v.tipo) {
        case plataforma::TipoValor::Sz:
        case plataforma::TipoValor::ExpandSz: s += "\"" + v.texto + "\""; break;
        case plataforma::TipoValor::Dword:
        case plataforma::TipoValor::Qword: s += std::to_string(v.numero); break;
        default: s += "<" + std::to_string(v.bytes.size()) + " bytes>";
      }
      s += "\n";
    }
  }
  return s;
}

}  // namespace lirno::teste
