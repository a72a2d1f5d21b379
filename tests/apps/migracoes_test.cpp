// Tests: the migrations of older installations, their counters and their lock, and the
// rewrite after a launcher swap.
#include "nucleo/apps/migracoes.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include "nucleo/apps/pacote.hpp"
#include "nucleo/launcher/marcadores.hpp"
#include "plataforma/codigos_windows.hpp"
#include "plataforma/processo_atual.hpp"
#include "tests/apoio/processo_filho.hpp"
#include "tests/apps/cenario_instalacao.hpp"

namespace lirno::apps::teste_instalacao {
namespace {

using plataforma::Colmeia;
using plataforma::OpArquivo;
using plataforma::OpRegistro;
namespace codigo = plataforma::codigo;

constexpr const char* kEntrada =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Lirno.Editor";

class Migracoes : public CenarioInstalacao {
 protected:
  Migracoes() {
    instalado(kEditor);
    atalho = t.ambiente().pasta_atalhos / "Editor.lnk";
  }

  // As an older launcher left it: counters below 2, no shortcut, no Uninstall entry.
  void como_antes(std::uint32_t versao = 1) {
    // The lowered counters are saved to the state folder, so every later contexto() and
    // estado_no_disco() starts from them rather than from what the fixture installed.
    auto ctx = contexto();
    ctx.estado.atalhos_versao = versao;
    ctx.estado.registros_versao = versao;
    ASSERT_TRUE(operacao::salvar_estado(pasta_estado(), ctx.estado).ok());
    // Deleting the shortcut and the Uninstall entry means a later migration can only be seen to
    // have run by their coming back.
    fs::remove(atalho);
    ASSERT_TRUE(registro().apagar_arvore(Colmeia::HKCU, kEntrada).ok());
  }

  fs::path atalho;
};

// Three runs against one set of counters: a failed shortcut write must leave the counter at 1 both
// in the context and on disk, a clean run raises it to 2, and a run that already sees 2 writes
// nothing, even when the shortcut has since been deleted.
TEST_F(Migracoes, AtalhosContadorSoSobeQuandoTodosForamEscritos) {
  como_antes();
  {
    auto ctx = contexto();
    // Only this first run meets the injected access-denied failure on a ".lnk" write; the second
    // run below writes the shortcut, so the failure does not outlast this block.
    plataforma::injetar_falha(OpArquivo::Escrever, codigo::kAcessoNegado, 1, ".lnk");
    migrar_atalhos(ctx);
    EXPECT_EQ(ctx.estado.atalhos_versao, 1u);
    EXPECT_EQ(estado_no_disco().atalhos_versao, 1u);
    EXPECT_FALSE(fs::exists(atalho));
  }
  // A fresh context reads the counter back from disk, where the failed run left 1.
  auto ctx = contexto();
  migrar_atalhos(ctx);
  EXPECT_EQ(ctx.estado.atalhos_versao, 2u);
  EXPECT_EQ(estado_no_disco().atalhos_versao, 2u);
  EXPECT_TRUE(fs::exists(atalho));
  // Once migrated, nothing is written again.
  fs::remove(atalho);
  migrar_atalhos(ctx);
  EXPECT_FALSE(fs::exists(atalho));
}

// With counter 0 and no catalog in the context, the shortcut migration neither writes a shortcut
// nor moves the counter, on disk or in memory.
TEST_F(Migracoes, AtalhosSemCatalogoNaoMudamNada) {
  como_antes(0);
  // abrir_contexto is called directly here, rather than through contexto(), to get a context whose
  // catalogo is empty.
  auto ctx = operacao::abrir_contexto(t.configuracao(), t.servico().recursos());
  ASSERT_TRUE(ctx.ok());
  ASSERT_FALSE(ctx->catalogo);
  migrar_atalhos(*ctx);
  EXPECT_EQ(ctx->estado.atalhos_versao, 0u);
  EXPECT_EQ(estado_no_disco().atalhos_versao, 0u);
  EXPECT_FALSE(fs::exists(atalho));
}

TEST_F(Migracoes, AppQueNaoPedeMaisAtalhoNaoGanhaUmEOContadorSobe) {
  Versoes v;
  // The catalog now says the first app wants no shortcut, so the migration owes nothing and still
  // raises the counter to 2.
  publicar(v, [](Json& cat) { cat["apps"][0]["atalho"] = false; });
  como_antes();
  auto ctx = contexto();
  migrar_atalhos(ctx);
  EXPECT_FALSE(fs::exists(atalho));
  EXPECT_EQ(estado_no_disco().atalhos_versao, 2u);
}

// Same rule for registry entries: one failed DisplayName write keeps the counter at 1, while the
// association key is rewritten regardless of that failure.
TEST_F(Migracoes, RegistrosContadorSoSobeQuandoTodasAsEntradasForamEscritas) {
  como_antes();
  // The associations are brought up to date even when the entry failed.
  ASSERT_TRUE(registro().apagar_arvore(Colmeia::HKCU, "Software\\Lirno\\Associacoes").ok());
  {
    auto ctx = contexto();
    plataforma::injetar_falha_registro(OpRegistro::EscreverValor, codigo::kAcessoNegado, 1,
                                       "DisplayName");
    migrar_registros(ctx);
    EXPECT_EQ(estado_no_disco().registros_versao, 1u);
    EXPECT_TRUE(
        registro().chave_existe(Colmeia::HKCU, "Software\\Lirno\\Associacoes\\Lirno.Editor"));
  }
  auto ctx = contexto();
  migrar_registros(ctx);
  EXPECT_EQ(estado_no_disco().registros_versao, 2u);
  // After the clean run, the entry's DisplayVersion carries the installed version, 1.0.0.
  EXPECT_EQ(registro().ler_valor(Colmeia::HKCU, kEntrada, "DisplayVersion")->texto, "1.0.0");
}

TEST_F(Migracoes, TravaPresaEmOutroProcessoAdiaTudoSemEsperarVariasVezes) {
  como_antes();
  // sinal tells the parent that the child holds the lock; termine tells the child to let it go.
  teste::Cano sinal;
  teste::Cano termine;
  const fs::path estado = pasta_estado();
  // Each side closes the pipe ends it does not use. The parent blocks on sinal until the child
  // reports holding the lock, so the migrations always run against a lock that is already taken.
  const pid_t filho = teste::em_processo_filho([&] {
    sinal.fechar_leitura();
    termine.fechar_escrita();
    // The child takes the lock with a zero wait; if it cannot get it, the child exits 1, which the
    // check on esperar_filho below catches.
    auto trava = operacao::Trava::adquirir(estado, 0);
    if (!trava.ok()) return 1;
    sinal.escrever('x');
    (void)termine.ler(std::chrono::seconds(30));
    return 0;
  });
  sinal.fechar_escrita();
  termine.fechar_leitura();
  ASSERT_EQ(sinal.ler(), 'x');
  auto ctx = contexto();
  const auto antes = tempo.total();
  executar_migracoes(ctx);
  // The difference in tempo.total() across executar_migracoes is all the waiting the migrations
  // did while the lock was held elsewhere.
  const auto esperado = tempo.total() - antes;
  termine.escrever('x');
  EXPECT_EQ(teste::esperar_filho(filho), 0);
  EXPECT_EQ(esperado, std::chrono::milliseconds(10000))
      << "one wait for the lock, not one per step";
  // Both counters stay at 1 and no shortcut appears: every step was deferred, none ran without the
  // lock.
  EXPECT_EQ(estado_no_disco().atalhos_versao, 1u);
  EXPECT_EQ(estado_no_disco().registros_versao, 1u);
  EXPECT_FALSE(fs::exists(atalho));
}

TEST_F(Migracoes, TodaOperacaoRemovePreparosDeProcessosEncerrados) {
  // A child that exits and is reaped leaves a process id that belongs to no running process.
  const pid_t morto = ::fork();
  ASSERT_GE(morto, 0);
  if (morto == 0) ::_exit(0);
  ASSERT_EQ(::waitpid(morto, nullptr, 0), morto);
  // Two staging names, one owned by the ended child and one by this process; after the service's
  // visao(false), only the ended process's folder must be gone.
  const std::string abandonado = nome_do_preparo(static_cast<std::uint32_t>(morto), 1, 1);
  const std::string meu = nome_do_preparo(plataforma::id_deste_processo(), 1, 2);
  teste::gravar(preparo() / abandonado / "editor.exe", "x");
  teste::gravar(preparo() / meu / "editor.exe", "x");
  ASSERT_TRUE(t.servico().visao(false).ok());
  EXPECT_FALSE(fs::exists(preparo() / abandonado));
  EXPECT_TRUE(fs::exists(preparo() / meu));
}

// The new launcher, once it confirmed the swap, writes every shortcut and entry anew,
// whatever the counters said.
TEST_F(Migracoes, ConfirmarATrocaReescreveAtalhosEEntradas) {
  // The counters already read 2, so the migrations alone would write nothing; any shortcut or
  // entry that appears afterwards comes from the swap confirmation.
  como_antes(2);
  const std::string token(32, 'a');
  // The pending file holds "<token>:<version>", the same token and version passed to
  // confirmar_troca below; the call then returns true, and the counters stay at 2.
  teste::gravar(pasta_estado() / std::string(launcher::kArquivoPendente), token + ":1.0.0");
  auto r = t.servico().confirmar_troca("1.0.0", token, "1.0.0");
  ASSERT_TRUE(r.ok());
  EXPECT_TRUE(*r);
  EXPECT_TRUE(fs::exists(atalho));
  EXPECT_TRUE(registro().chave_existe(Colmeia::HKCU, kEntrada));
  EXPECT_EQ(estado_no_disco().atalhos_versao, 2u);
  EXPECT_EQ(estado_no_disco().registros_versao, 2u);
}

}  // namespace
}  // namespace lirno::apps::teste_instalacao
