// A real service over a temporary profile and a loopback HTTPS server.
#include "tests/apoio/servico_teste.hpp"

namespace lirno::teste {

ServicoDeTeste::ServicoDeTeste(std::chrono::milliseconds tempo_total)
    : servidor_(autoridade_.emitir({kHost})) {
  ambiente_.pasta_base = variaveis_.raiz() / "local" / "Lirno";
  ambiente_.pasta_atalhos = variaveis_.raiz() / "roaming" / "Lirno";
  ambiente_.marca = "Lirno";
  // The clock is fixed at one hour after kEmitido.
  ambiente_.relogio_fixo = kEmitido + 3600;
  rede::OpcoesAgente o;
  // The agent trusts the test authority as an extra root and sends kHost to the loopback listener,
  // so the service reaches the server under the catalog's real host name.
  o.raiz_extra = autoridade_.certificado_pem();
  o.conectar_a = {servidor_.conectar_a(kHost)};
  o.tempo_conexao = std::chrono::seconds(5);
  o.tempo_total = tempo_total;
  agente_ = rede::criar_agente(std::move(o));
  reiniciar();
}

// Builds a new Servico over the same configuracao_, ambiente_ and agente_. Changes to ambiente_,
// such as a new clock, reach the service only through this call.
void ServicoDeTeste::reiniciar() {
  servico_ = std::make_unique<servico::Servico>(configuracao_, ambiente_, agente_,
                                                plataforma::Registro::do_usuario());
}

void ServicoDeTeste::relogio(std::uint64_t agora) {
  ambiente_.relogio_fixo = agora;
  reiniciar();
}

void ServicoDeTeste::servir(const CatalogoAssinado& a) {
  // A part with no content is answered with 404, so a test can leave out a signature or a
  // certificate.
  auto servir_um = [&](const std::string& alvo, const std::optional<std::string>& corpo) {
    Resposta r;
    if (corpo) {
      r.corpo = *corpo;
    } else {
      r.status = 404;
    }
    servidor_.responder(alvo, r);
  };
  servir_um("/catalogo.json", a.catalogo);
  servir_um("/catalogo.json.minisig", a.assinatura);
  servir_um("/catalogo.json.cert", a.certificado);
  servir_um("/catalogo.json.cert.minisig", a.assinatura_certificado);
}

}  // namespace lirno::teste
