// The commands that run one operation of the service each, on a worker, and answer its
// result as it is: no retries, no caching, no records of their own (the service keeps its
// records). Arguments are passed on unchanged; the service decides what they mean.
#include "src/comandos/contrato_json.hpp"
#include "src/comandos/corpos.hpp"

namespace lirno::comandos::corpos {

namespace {

using servico::Fachada;

std::string escrever_visao(const servico::ResultadoComando<servico::Visao>& r) {
  return serializar_visao(*r);
}
std::string escrever_nulo(const servico::ResultadoComando<void>&) { return std::string(kJsonNulo); }

// The commands whose operation takes one app id and answers the view.
template <auto Operacao>
void com_id(const Ctx& c, const Chamada& ch, const Resposta& r) {
  executar_bloqueante(
      c, r, [id = texto(ch, "id")](Fachada& f) { return (f.*Operacao)(id); }, escrever_visao);
}

}  // namespace

void visao(const Ctx& c, const Chamada& ch, const Resposta& r) {
  executar_bloqueante(
      c, r, [atualizar = booleano(ch, "atualizar")](Fachada& f) { return f.visao(atualizar); },
      escrever_visao);
}

void instalar(const Ctx& c, const Chamada& ch, const Resposta& r) {
  executar_bloqueante(
      c, r,
      [id = texto(ch, "id"), confirmou = textos(ch, "confirmou")](Fachada& f) {
        return f.instalar(id, confirmou);
      },
      escrever_visao);
}

void atualizar(const Ctx& c, const Chamada& ch, const Resposta& r) {
  com_id<&Fachada::atualizar>(c, ch, r);
}
void abrir(const Ctx& c, const Chamada& ch, const Resposta& r) {
  com_id<&Fachada::abrir>(c, ch, r);
}
void reparar(const Ctx& c, const Chamada& ch, const Resposta& r) {
  com_id<&Fachada::reparar>(c, ch, r);
}
void desinstalar(const Ctx& c, const Chamada& ch, const Resposta& r) {
  com_id<&Fachada::desinstalar>(c, ch, r);
}
void abrir_instalador(const Ctx& c, const Chamada& ch, const Resposta& r) {
  com_id<&Fachada::abrir_instalador>(c, ch, r);
}

void atualizar_todos(const Ctx& c, const Chamada&, const Resposta& r) {
  executar_bloqueante(
      c, r, [](Fachada& f) { return f.atualizar_todos(); }, escrever_visao);
}

void ver_link(const Ctx& c, const Chamada& ch, const Resposta& r) {
  executar_bloqueante(
      c, r,
      [id = texto(ch, "id"), qual = texto(ch, "qual")](Fachada& f) { return f.ver_link(id, qual); },
      [](const auto& res) { return serializar_link_visto(res->first, res->second); });
}

void abrir_link(const Ctx& c, const Chamada& ch, const Resposta& r) {
  executar_bloqueante(
      c, r,
      [id = texto(ch, "id"), qual = texto(ch, "qual")](Fachada& f) {
        return f.abrir_link(id, qual);
      },
      escrever_nulo);
}

void mostrar_pasta(const Ctx& c, const Chamada& ch, const Resposta& r) {
  executar_bloqueante(
      c, r, [id = texto(ch, "id")](Fachada& f) { return f.mostrar_pasta(id); }, escrever_nulo);
}

void apps_automaticos_definir(const Ctx& c, const Chamada& ch, const Resposta& r) {
  executar_bloqueante(
      c, r,
      [ligado = booleano(ch, "ligado")](Fachada& f) { return f.apps_automaticos_definir(ligado); },
      escrever_nulo);
}

void abrir_pasta_do_registro(const Ctx& c, const Chamada&, const Resposta& r) {
  executar_bloqueante(
      c, r, [](Fachada& f) { return f.abrir_pasta_do_registro(); }, escrever_nulo);
}

}  // namespace lirno::comandos::corpos
