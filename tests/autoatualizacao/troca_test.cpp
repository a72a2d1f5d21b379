// Tests: the swap sequence, one injected failure per row, with real launcher processes
// played by the helper program where the new launcher must run.
#include "nucleo/autoatualizacao/troca.hpp"

#include <gtest/gtest.h>
#include <signal.h>

#include <functional>

#include "nucleo/launcher/marcadores.hpp"
#include "plataforma/codigos_windows.hpp"
#include "plataforma/monotonico.hpp"
#include "tests/apoio/processo_filho.hpp"
#include "tests/apoio/tempo_falso.hpp"
#include "tests/autoatualizacao/cenario.hpp"

namespace lirno::autoatualizacao {
namespace {

namespace fs = std::filesystem;
namespace pf = plataforma;
using namespace std::chrono_literals;
using teste::CenarioDeTroca;

// Turns a Windows error code into the platform's error text, so the expected strings match exactly
// what the swap records after a failure injected with that code.
std::string texto_so(std::uint32_t codigo) { return pf::erro_de_codigo_windows(codigo).texto(); }
// Wraps a text the way a system error is displayed: "x" becomes Sistema("x").
std::string sistema(const std::string& t) { return "Sistema(\"" + t + "\")"; }

// The version the installed helper declares, as opposed to kVersao, the version the swap is moving
// to.
constexpr const char* kAntigo = "1.0.0";
// The target version of every row; the "launcher-tentado" marker holds it once the swap has marked
// it as attempted.
constexpr const char* kVersao = "1.2.0";

// Which side of the swap a file holds at the end.
enum class Conteudo { Antigo, Novo, Ausente };

// One row of the table. The defaults describe a swap that left everything as it found it: the old
// launcher installed, no ".old" or ".new", "launcher-tentado" back at the seeded 0.9.0, no pending
// marker and no "launcher-pronto".
struct Caso {
  const char* nome;
  // The new launcher's role; an empty mode: it never runs in this row.
  std::string versao_do_novo = kVersao;
  // Handed to the helper as its behaviour. The rows use "confirmar", "sair", "token-errado" and
  // "nunca".
  std::string modo_do_novo;
  // Injections and other set-up, before the swap starts.
  std::function<void(CenarioDeTroca&, teste::TempoFalso&, TrocaLauncher&)> preparar;
  // The log after the head line, given the lines every row shares.
  std::function<std::vector<std::string>(const std::vector<std::string>& passos)> log;
  // Compared with resultado_de, so the error text and the reason for undoing must match to the
  // character.
  std::string resultado;  // "trocado", "desfeito: <reason>" or the error's display text
  // The test never expects Ausente here, and checks that rule after every row.
  Conteudo instalado = Conteudo::Antigo;
  Conteudo antigo = Conteudo::Ausente;
  Conteudo copia = Conteudo::Ausente;
  std::string tentado = "0.9.0";
  bool pendente = false;
  // "(ausente)" is what CenarioDeTroca::conteudo yields for a missing file, so a missing marker
  // compares equal to this default.
  std::string pronto = "(ausente)";
  // Only the retry pauses of 200 and 400 ms are compared. The 100 ms looks of the confirmation
  // wait are filtered out by the loop, so a row can state its retries without counting that wait.
  std::vector<std::chrono::milliseconds> pausas_de_tentativa;  // 200 and 400 ms pauses
};

// Folds a result into one comparable string: an error by its display text, a swap by "trocado",
// and an undo by "desfeito: " followed by its reason.
std::string resultado_de(const Resultado<ResultadoTroca>& r) {
  if (!r.ok()) return texto_de_exibicao(r.erro());
  if (r->tipo == ResultadoTroca::Tipo::Trocado) return "trocado";
  return "desfeito: " + r->motivo;
}

// repetir(3, 400ms) gives {400ms, 400ms, 400ms}.
std::vector<std::chrono::milliseconds> repetir(int n, std::chrono::milliseconds d) {
  return std::vector<std::chrono::milliseconds>(static_cast<std::size_t>(n), d);
}
// Takes a by value, so appending b never touches the caller's vector.
std::vector<std::chrono::milliseconds> juntar(std::vector<std::chrono::milliseconds> a,
                                              const std::vector<std::chrono::milliseconds>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The first n shared lines, then the given ones.
std::function<std::vector<std::string>(const std::vector<std::string>&)> passos_e(
    std::size_t n, std::vector<std::string> resto) {
  // Applied to the six shared step lines, passos_e(2, {"x"}) yields steps 1 and 2 followed by "x".
  // n must not exceed the size of p.
  return [n, resto](const std::vector<std::string>& p) {
    std::vector<std::string> r(p.begin(), p.begin() + static_cast<std::ptrdiff_t>(n));
    r.insert(r.end(), resto.begin(), resto.end());
    return r;
  };
}

// Computed once at static initialisation and reused by every row that injects kEmUso.
const std::string kEmUso = texto_so(pf::codigo::kEmUso);
const std::string kNaoConfere = "a cópia do launcher novo não confere";

// Starts from the defaults and lets montar set only the fields in which a row differs from an
// untouched end.
Caso caso(const char* nome, const std::function<void(Caso&)>& montar) {
  Caso k;
  k.nome = nome;
  montar(k);
  return k;
}

// Takes the scenario because several expected texts name that scenario's ".old" path. The table
// must therefore be built for the same scenario the row runs in.
std::vector<Caso> casos(const CenarioDeTroca& c) {
  // The error when putting the old launcher back meets a busy file on every one of its attempts.
  const std::string devolver = sistema("não consegui devolver o launcher antigo (" + kEmUso +
                                       "); ele está em " + c.antigo.string());
  return {
      caso("VersaoJaTentada",
           [&](Caso& k) {
             // The marker already names the target version, so the swap refuses before step 1 and
             // the marker keeps 1.2.0.
             k.preparar = [](CenarioDeTroca& cc, auto&, auto&) {
               teste::gravar(cc.pasta_estado / "launcher-tentado", kVersao);
             };
             k.log =
                 passos_e(0, {"RESULTADO: falhou (" + sistema(std::string(kTextoJaTentada)) + ")"});
             k.resultado = sistema(std::string(kTextoJaTentada));
             k.tentado = kVersao;
           }),
      caso("NovoAusente",
           [&](Caso& k) {
             // Without the staged file the swap stops before step 1. The refusal is logged only as
             // the result line.
             k.preparar = [](CenarioDeTroca& cc, auto&, auto&) { fs::remove(cc.novo); };
             k.log = passos_e(
                 0, {"RESULTADO: falhou (" + sistema(std::string(kTextoForaDoPreparo)) + ")"});
             k.resultado = sistema(std::string(kTextoForaDoPreparo));
           }),
      caso("NovoEhPasta",
           [&](Caso& k) {
             // A folder at the staged path gets the same refusal as a missing file.
             k.preparar = [](CenarioDeTroca& cc, auto&, auto&) {
               fs::remove(cc.novo);
               fs::create_directory(cc.novo);
             };
             k.log = passos_e(
                 0, {"RESULTADO: falhou (" + sistema(std::string(kTextoForaDoPreparo)) + ")"});
             k.resultado = sistema(std::string(kTextoForaDoPreparo));
           }),
      caso("NovoIlegivel",
           [&](Caso& k) {
             k.preparar = [](CenarioDeTroca&, auto&, auto&) {
               // Only the read in the Preparo folder fails, once. Its access-denied text becomes
               // the result unchanged.
               pf::injetar_falha(pf::OpArquivo::Ler, pf::codigo::kAcessoNegado, 1, "Preparo");
             };
             k.log = passos_e(
                 0, {"RESULTADO: falhou (" + sistema(texto_so(pf::codigo::kAcessoNegado)) + ")"});
             k.resultado = sistema(texto_so(pf::codigo::kAcessoNegado));
           }),
      caso("NovoMudouNoDisco",
           [&](Caso& k) {
             k.preparar = [](CenarioDeTroca&, auto&, TrocaLauncher& t) {
               // The expected digest no longer matches the staged content, so the check of step 1
               // fails with kTextoMudou.
               t.sha256 = calcular_sha256("outro");
             };
             k.log = passos_e(0, {"RESULTADO: falhou (" + sistema(std::string(kTextoMudou)) + ")"});
             k.resultado = sistema(std::string(kTextoMudou));
           }),
      caso("CopiaFalhou",
           [&](Caso& k) {
             k.preparar = [](CenarioDeTroca&, auto&, auto&) {
               // The copy to ".new" fails once with a full disk. Step 1 stays logged and step 2 is
               // logged as failed.
               pf::injetar_falha_troca(pf::OpArquivoTroca::Copiar, pf::codigo::kDiscoCheio, 1,
                                       ".new");
             };
             k.log = passos_e(
                 1, {"2 cópia ao lado do instalado FALHOU: " +
                         sistema(texto_so(pf::codigo::kDiscoCheio)),
                     "RESULTADO: falhou (" + sistema(texto_so(pf::codigo::kDiscoCheio)) + ")"});
             k.resultado = sistema(texto_so(pf::codigo::kDiscoCheio));
           }),
      caso("CopiaIlegivelNoveVezes",
           [&](Caso& k) {
             k.preparar = [](CenarioDeTroca&, auto&, auto&) {
               // Nine busy reads of ".new" give eight 400 ms pauses and then the busy error.
               // Compare ConfirmadaDepoisDeUmaCopiaPresa below, where two busy reads give two
               // pauses and then success.
               pf::injetar_falha(pf::OpArquivo::Ler, pf::codigo::kEmUso, 9, ".new");
             };
             k.log = passos_e(1, {"2 cópia ao lado do instalado FALHOU: " + sistema(kEmUso),
                                  "RESULTADO: falhou (" + sistema(kEmUso) + ")"});
             k.resultado = sistema(kEmUso);
             k.pausas_de_tentativa = repetir(8, 400ms);
           }),
      caso("CopiaQueNaoConfereNaoEhConferidaDeNovo",
           [&](Caso& k) {
             k.preparar = [](CenarioDeTroca&, auto&, TrocaLauncher& t) {
               // The signature check answers with the same text as a digest mismatch. The log must
               // show a single step-2 failure carrying it.
               t.conferir_assinatura = [](const fs::path&) -> Resultado<void> {
                 return Erro(TipoErro::Sistema, kNaoConfere);
               };
             };
             k.log = passos_e(1, {"2 cópia ao lado do instalado FALHOU: " + sistema(kNaoConfere),
                                  "RESULTADO: falhou (" + sistema(kNaoConfere) + ")"});
             k.resultado = sistema(kNaoConfere);
           }),
      caso("AssinaturaRecusada",
           [&](Caso& k) {
             k.preparar = [](CenarioDeTroca&, auto&, TrocaLauncher& t) {
               // The error keeps its own type, so both the log and the result show
               // AssinaturaRecusada("sem carimbo") and not a system error.
               t.conferir_assinatura = [](const fs::path&) -> Resultado<void> {
                 return Erro(TipoErro::AssinaturaRecusada, "sem carimbo");
               };
             };
             k.log = passos_e(
                 1, {"2 cópia ao lado do instalado FALHOU: AssinaturaRecusada(\"sem carimbo\")",
                     "RESULTADO: falhou (AssinaturaRecusada(\"sem carimbo\"))"});
             k.resultado = "AssinaturaRecusada(\"sem carimbo\")";
           }),
      caso("SaidaJaComecou",
           [&](Caso& k) {
             // The process's exit has closed the barrier: no rename may begin.
             k.preparar = [](CenarioDeTroca&, auto&, TrocaLauncher& t) {
               // The barrier is static so the pointer stored in t outlives this lambda. Closing it
               // with a 0 ms wait leaves it closed before the swap starts. Step 3 is logged, yet
               // the expected marker is the seeded 0.9.0, so the mark is undone.
               static BarreiraDeSaida fechada;
               (void)fechada.fechar(0ms);
               t.barreira = &fechada;
             };
             k.log = passos_e(
                 3, {"RESULTADO: falhou (" + sistema(std::string(kTextoEncerrando)) + ")"});
             k.resultado = sistema(std::string(kTextoEncerrando));
           }),
      caso("InstaladoNaoGanhaONomeOld",
           [&](Caso& k) {
             k.preparar = [](CenarioDeTroca&, auto&, auto&) {
               // Eight busy attempts to give the installed file the ".old" name: seven 400 ms
               // pauses, then the error with its code in the log line.
               pf::injetar_falha_troca(pf::OpArquivoTroca::Ligar, pf::codigo::kEmUso, 8, ".old");
             };
             k.log = passos_e(3, {"4 instalado -> .old FALHOU: " + kEmUso + " (código Some(32))",
                                  "RESULTADO: falhou (" + sistema(kEmUso) + ")"});
             k.resultado = sistema(kEmUso);
             k.pausas_de_tentativa = repetir(7, 400ms);
           }),
      caso("NovoNaoVaiParaOInstalado",
           [&](Caso& k) {
             k.preparar = [](CenarioDeTroca& cc, auto&, auto&) {
               // Renames naming the installed path fail eight times, so the new launcher never
               // takes it. The end state is the default one: the old launcher installed and no
               // ".old" left over.
               pf::injetar_falha(pf::OpArquivo::Renomear, pf::codigo::kEmUso, 8,
                                 cc.instalado.string());
             };
             k.log = passos_e(4, {"5 .new -> instalado FALHOU: " + kEmUso + " (código Some(32))",
                                  "RESULTADO: falhou (" + sistema(kEmUso) + ")"});
             k.resultado = sistema(kEmUso);
             k.pausas_de_tentativa = repetir(7, 400ms);
           }),
      caso("NomeSobrandoNaoSeApaga",
           [&](Caso& k) {
             // The new one never took the installed path: putting the old one back is only
             // dropping the spare ".old" name, and that fails.
             k.preparar = [](CenarioDeTroca& cc, auto&, auto&) {
               pf::injetar_falha(pf::OpArquivo::Renomear, pf::codigo::kEmUso, 8,
                                 cc.instalado.string());
               // On top of that, removing ".old" is denied once. ".old" stays as a second name of
               // the installed file, ".new" stays, and the attempt mark stays at 1.2.0.
               pf::injetar_falha(pf::OpArquivo::Remover, pf::codigo::kAcessoNegado, 1, ".old");
             };
             const std::string e = sistema("não consegui devolver o launcher antigo (" +
                                           texto_so(pf::codigo::kAcessoNegado) + "); ele está em " +
                                           c.antigo.string());
             k.log = passos_e(4, {"5 .new -> instalado FALHOU: " + kEmUso + " (código Some(32))",
                                  "RESULTADO: falhou (" + e + ")"});
             k.resultado = e;
             k.antigo = Conteudo::Antigo;
             k.copia = Conteudo::Novo;
             k.tentado = kVersao;
             k.pausas_de_tentativa = repetir(7, 400ms);
           }),
      caso("AntigoNaoVolta",
           [&](Caso& k) {
             // The new one is in place, the pending marker cannot be written, and ".old"
             // cannot even be looked at (the first look is the clearing before the link).
             k.preparar = [](CenarioDeTroca&, auto&, auto&) {
               // Two failed looks at ".old": the first is the clearing before the link, the second
               // is the undo after step 5. Combined with the pending marker failing, the new
               // launcher stays installed and the old one stays in ".old".
               pf::injetar_falha_troca(pf::OpArquivoTroca::LerMetadados, pf::codigo::kAcessoNegado,
                                       2, ".old");
               pf::injetar_falha(pf::OpArquivo::CriarNovo, pf::codigo::kDiscoCheio, 1,
                                 "launcher-troca-pendente");
             };
             const std::string e = sistema("não consegui devolver o launcher antigo (" +
                                           texto_so(pf::codigo::kAcessoNegado) + "); ele está em " +
                                           c.antigo.string());
             k.log = passos_e(5, {"RESULTADO: falhou (" + e + ")"});
             k.resultado = e;
             k.instalado = Conteudo::Novo;
             k.antigo = Conteudo::Antigo;
             k.tentado = kVersao;
           }),
      caso("AntigoNaoVoltaEOInstaladoSumiu",
           [&](Caso& k) {
             k.preparar = [](CenarioDeTroca& cc, teste::TempoFalso& tempo, auto&) {
               // 8 + 25 failures: eight for moving ".new" over the installed path (seven 400 ms
               // pauses), then twenty-five for the rename back (twenty-four 200 ms pauses). The
               // hook deletes the installed file on every 400 ms pause. The expected end still has
               // a launcher at the installed path.
               pf::injetar_falha(pf::OpArquivo::Renomear, pf::codigo::kEmUso, 8 + 25,
                                 cc.instalado.string());
               // Something outside removes the installed file while the new one waits to
               // take its place.
               tempo.antes_de_cada_pausa([&cc](std::chrono::milliseconds d) {
                 if (d == 400ms) fs::remove(cc.instalado);
               });
             };
             k.log = passos_e(4, {"5 .new -> instalado FALHOU: " + kEmUso + " (código Some(32))",
                                  "RESULTADO: falhou (" + devolver + ")"});
             k.resultado = devolver;
             k.instalado = Conteudo::Novo;
             k.antigo = Conteudo::Antigo;
             k.tentado = kVersao;
             k.pausas_de_tentativa = juntar(repetir(7, 400ms), repetir(24, 200ms));
           }),
      caso("ProntoVelhoNaoSeApaga",
           [&](Caso& k) {
             k.preparar = [](CenarioDeTroca& cc, auto&, auto&) {
               // A "launcher-pronto" from an earlier version that cannot be removed makes the swap
               // fail after step 5. It is undone and the marker keeps 1.1.0.
               teste::gravar(cc.pasta_estado / "launcher-pronto", "1.1.0");
               pf::injetar_falha(pf::OpArquivo::Remover, pf::codigo::kAcessoNegado, 1,
                                 "launcher-pronto");
             };
             k.log = passos_e(5, {"RESULTADO: falhou (" +
                                  sistema("não consegui apagar launcher-pronto (" +
                                          texto_so(pf::codigo::kAcessoNegado) + ")") +
                                  ")"});
             k.resultado = sistema("não consegui apagar launcher-pronto (" +
                                   texto_so(pf::codigo::kAcessoNegado) + ")");
             k.pronto = "1.1.0";
           }),
      caso("MarcaPendenteNaoSeEscreve",
           [&](Caso& k) {
             k.preparar = [](CenarioDeTroca&, auto&, auto&) {
               // When the pending marker cannot be created the swap fails after step 5 and ends in
               // the default state.
               pf::injetar_falha(pf::OpArquivo::CriarNovo, pf::codigo::kDiscoCheio, 1,
                                 "launcher-troca-pendente");
             };
             k.log = passos_e(
                 5, {"RESULTADO: falhou (" + sistema(texto_so(pf::codigo::kDiscoCheio)) + ")"});
             k.resultado = sistema(texto_so(pf::codigo::kDiscoCheio));
           }),
      caso("NovoNaoAbre",
           [&](Caso& k) {
             k.preparar = [](CenarioDeTroca&, auto&, auto&) {
               // Starting the new launcher fails, so the row is undone, not failed. The result is
               // still ok, carrying the reason.
               pf::injetar_falha_filho(pf::OpFilho::Iniciar, pf::codigo::kArquivoNaoEncontrado);
             };
             k.log = passos_e(5, {"6 abrir o novo FALHOU: " +
                                      sistema(texto_so(pf::codigo::kArquivoNaoEncontrado)),
                                  "RESULTADO: desfeito (não abriu: " +
                                      sistema(texto_so(pf::codigo::kArquivoNaoEncontrado)) + ")"});
             k.resultado =
                 "desfeito: não abriu: " + sistema(texto_so(pf::codigo::kArquivoNaoEncontrado));
           }),
      caso("NovoDeclaraOutraVersao",
           [&](Caso& k) {
             // The helper confirms but declares 1.2.1. Its "launcher-pronto" with that version
             // stays, and the swap is undone.
             k.versao_do_novo = "1.2.1";
             k.modo_do_novo = "confirmar";
             k.log = passos_e(
                 6, {"RESULTADO: desfeito (o novo declarou a versão 1.2.1, não a esperada)"});
             k.resultado = "desfeito: o novo declarou a versão 1.2.1, não a esperada";
             k.tentado = kVersao;
             k.pronto = "1.2.1";
           }),
      caso("NovoEncerraSemFicarPronto",
           [&](Caso& k) {
             // In this mode the helper exits with code 3 without confirming.
             k.modo_do_novo = "sair";
             k.log = passos_e(
                 6, {"RESULTADO: desfeito (o novo encerrou sem ficar pronto (exit code: 3))"});
             k.resultado = "desfeito: o novo encerrou sem ficar pronto (exit code: 3)";
             k.tentado = kVersao;
           }),
      caso("ConfirmacaoRecusadaPeloServico",
           [&](Caso& k) {
             // This helper ends with code 0 and its confirmation is refused, so the swap sees an
             // exit without readiness.
             k.modo_do_novo = "token-errado";
             k.log = passos_e(
                 6, {"RESULTADO: desfeito (o novo encerrou sem ficar pronto (exit code: 0))"});
             k.resultado = "desfeito: o novo encerrou sem ficar pronto (exit code: 0)";
             k.tentado = kVersao;
           }),
      caso("NovoNaoFicaProntoATempo",
           [&](Caso& k) {
             // The helper never confirms, so the confirmation wait reaches its deadline.
             k.modo_do_novo = "nunca";
             k.log = passos_e(6, {"RESULTADO: desfeito (o novo não ficou pronto a tempo)"});
             k.resultado = "desfeito: o novo não ficou pronto a tempo";
             k.tentado = kVersao;
           }),
      caso("NovoNaoFicaProntoEAntigoNaoVolta",
           [&](Caso& k) {
             k.modo_do_novo = "nunca";
             k.preparar = [](CenarioDeTroca& cc, teste::TempoFalso& tempo, auto&) {
               // Once the wait for the confirmation runs, the renames over the installed
               // path start failing.
               tempo.antes_de_cada_pausa([&cc, feito = false](std::chrono::milliseconds d) mutable {
                 // The first 100 ms pause belongs to the confirmation wait. Injecting there, once
                 // thanks to feito, makes every rename back fail: twenty-four 200 ms pauses, then
                 // the "devolver" error.
                 if (d == 100ms && !feito) {
                   pf::injetar_falha(pf::OpArquivo::Renomear, pf::codigo::kEmUso, 25,
                                     cc.instalado.string());
                   feito = true;
                 }
               });
             };
             k.log = passos_e(6, {"RESULTADO: falhou (" + devolver + ")"});
             k.resultado = devolver;
             k.instalado = Conteudo::Novo;
             k.antigo = Conteudo::Antigo;
             k.tentado = kVersao;
             k.pausas_de_tentativa = repetir(24, 200ms);
           }),
      caso("Confirmada",
           [&](Caso& k) {
             // Full success. The log ends after step 6 with no line of file states, and no pending
             // marker remains.
             k.modo_do_novo = "confirmar";
             k.log = passos_e(6, {"RESULTADO: trocado e confirmado"});
             k.resultado = "trocado";
             k.instalado = Conteudo::Novo;
             k.antigo = Conteudo::Antigo;
             k.tentado = kVersao;
             k.pronto = kVersao;
           }),
      caso("ConfirmadaDepoisDeUmaCopiaPresa",
           [&](Caso& k) {
             k.modo_do_novo = "confirmar";
             k.preparar = [](CenarioDeTroca&, auto&, auto&) {
               // Two busy reads of ".new" cost two 400 ms pauses, and the swap then goes on to
               // confirmation.
               pf::injetar_falha(pf::OpArquivo::Ler, pf::codigo::kEmUso, 2, ".new");
             };
             k.log = passos_e(6, {"RESULTADO: trocado e confirmado"});
             k.resultado = "trocado";
             k.instalado = Conteudo::Novo;
             k.antigo = Conteudo::Antigo;
             k.tentado = kVersao;
             k.pronto = kVersao;
             k.pausas_de_tentativa = repetir(2, 400ms);
           }),
  };
}

TEST(TrocarLauncher, CadaFalhaTerminaComUmLauncherNoCaminhoInstalado) {
  // The rows are counted once with a throwaway scenario. Each pass then rebuilds the table for a
  // fresh scenario, so the paths inside the expected texts belong to the scenario the row actually
  // runs in.
  const std::size_t quantos = [] {
    CenarioDeTroca c;
    return casos(c).size();
  }();
  for (std::size_t i = 0; i < quantos; ++i) {
    CenarioDeTroca c;
    const Caso caso = casos(c)[i];
    SCOPED_TRACE(caso.nome);
    // Rows without a mode never start the new launcher. Their staged file is still a helper
    // script, in "confirmar" mode.
    const bool roda = !caso.modo_do_novo.empty();
    // The installed and staged files are the helper's contents, so comparing contents tells the
    // two launchers apart.
    const std::string antigo = CenarioDeTroca::ajudante(kAntigo, "confirmar");
    const std::string novo =
        CenarioDeTroca::ajudante(caso.versao_do_novo, roda ? caso.modo_do_novo : "confirmar");
    TrocaLauncher t = c.preparar(antigo, novo, kVersao);
    // Seeded so that a swap which marks and then restores the attempt shows 0.9.0 again.
    teste::gravar(c.pasta_estado / "launcher-tentado", "0.9.0");
    // A time-out row runs on test time alone; rows with a running new launcher give it a
    // little real time per pause once it has done its part.
    teste::TempoFalso tempo(roda && caso.modo_do_novo != "nunca" ? 5ms : 0ms);
    if (roda)
      tempo.contar_so_quando([&c](std::chrono::milliseconds d) {
        // 100 ms pauses advance test time only once the helper has written ajudante-fim.txt, so
        // its start-up cannot use up the deadline. All other pauses always count.
        return d != 100ms || c.existe_estado("ajudante-fim.txt");
      });
    if (caso.preparar) caso.preparar(c, tempo, t);

    const auto r = trocar_launcher(t);

    EXPECT_EQ(resultado_de(r), caso.resultado);
    // The six shared step lines, worded as the log writes them. Step 2 reports novo.size() because
    // ".new" is a byte copy of the staged helper.
    const std::vector<std::string> passos = {
        "1 conferido o novo no Preparo: " + CenarioDeTroca::descricao(c.novo),
        "2 cópia ao lado conferida: existe (" + std::to_string(novo.size()) + " bytes)",
        "3 versão marcada como tentada",
        "4 instalado -> .old feito",
        "5 .new -> instalado feito",
        "6 novo aberto, esperando a confirmação",
    };
    // The head line always comes first, naming the target version and the installed executable.
    std::vector<std::string> log = {"troca do launcher para 1.2.0 (o executável é " +
                                    c.instalado.string() + ")"};
    for (const std::string& l : caso.log(passos)) log.push_back(l);
    // Every end other than a swap adds one line listing the state of the three files.
    if (caso.resultado != "trocado")
      log.push_back("arquivos: instalado " + CenarioDeTroca::descricao(c.instalado) + " | .old " +
                    CenarioDeTroca::descricao(c.antigo) + " | .new " +
                    CenarioDeTroca::descricao(c.copia));
    EXPECT_EQ(c.log(), log);

    auto esperado = [&](Conteudo q) {
      return q == Conteudo::Antigo ? antigo : q == Conteudo::Novo ? novo : "(ausente)";
    };
    // The invariant in the test's name: after any row a launcher is still at the installed path.
    EXPECT_NE(caso.instalado, Conteudo::Ausente);
    EXPECT_TRUE(CenarioDeTroca::conteudo(c.instalado) == esperado(caso.instalado)) << "instalado";
    EXPECT_TRUE(CenarioDeTroca::conteudo(c.antigo) == esperado(caso.antigo)) << ".old";
    EXPECT_TRUE(CenarioDeTroca::conteudo(c.copia) == esperado(caso.copia)) << ".new";
    EXPECT_EQ(CenarioDeTroca::conteudo(c.pasta_estado / "launcher-tentado"), caso.tentado);
    EXPECT_EQ(c.existe_estado("launcher-troca-pendente"), caso.pendente);
    EXPECT_EQ(CenarioDeTroca::conteudo(c.pasta_estado / "launcher-pronto"), caso.pronto);
    std::vector<std::chrono::milliseconds> tentativas;
    // Keeps only the retry pauses, in order, leaving out the confirmation wait's 100 ms looks.
    for (auto p : tempo.pausas())
      if (p == 200ms || p == 400ms) tentativas.push_back(p);
    EXPECT_EQ(tentativas, caso.pausas_de_tentativa);
    // Nothing of the swap is left running.
    for (const char* linha : {"ajudante-pid.txt"})
      if (c.existe_estado(linha)) {
        // The helper records its pid. Its missing /proc entry shows that the swap stopped the new
        // launcher it started, whether it confirmed or not.
        const pid_t pid = std::stoi(c.estado(linha));
        EXPECT_FALSE(fs::exists("/proc/" + std::to_string(pid))) << "o novo ainda roda";
      }
    // Clears the injections so a row's leftover failures cannot reach the next row.
    pf::limpar_falhas();
    pf::limpar_falhas_troca();
    pf::limpar_falhas_filho();
  }
}

// The exit barrier is held from before the first rename to after the second, retries
// included, and let go afterwards.
TEST(TrocarLauncher, BarreiraDeSaidaSeguraDuranteAsRenomeacoes) {
  CenarioDeTroca c;
  TrocaLauncher t = c.preparar("antigo", "novo", kVersao);
  BarreiraDeSaida barreira;
  t.barreira = &barreira;
  // Two busy links to ".old", then eight busy renames of ".new": the link succeeds on its third
  // attempt and the rename gives up.
  pf::injetar_falha_troca(pf::OpArquivoTroca::Ligar, pf::codigo::kEmUso, 2, ".old");
  pf::injetar_falha(pf::OpArquivo::Renomear, pf::codigo::kEmUso, 8, c.instalado.string());
  teste::TempoFalso tempo;
  std::vector<bool> segura;
  tempo.antes_de_cada_pausa(
      [&](std::chrono::milliseconds) { segura.push_back(barreira.segura()); });
  EXPECT_FALSE(barreira.segura());
  const auto r = trocar_launcher(t);
  ASSERT_FALSE(r.ok());
  // Two pauses of the link's retries, seven of the rename's.
  EXPECT_EQ(segura, std::vector<bool>(9, true));
  EXPECT_EQ(tempo.pausas(), repetir(9, 400ms));
  EXPECT_FALSE(barreira.segura());
  // After the failure the barrier is released and not closed, so the process's exit is not
  // blocked, and the old launcher is back.
  EXPECT_FALSE(barreira.fechada());
  EXPECT_EQ(teste::ler(c.instalado), "antigo");
  pf::limpar_falhas();
  pf::limpar_falhas_troca();
}

TEST(TrocarLauncher, EsperaAConfirmacaoOTempoDadoENaoMais) {
  CenarioDeTroca c;
  TrocaLauncher t = c.preparar(CenarioDeTroca::ajudante(kAntigo, "confirmar"),
                               CenarioDeTroca::ajudante(kVersao, "nunca"), kVersao);
  teste::TempoFalso tempo;
  // Test time counts only after the helper finishes, so the full default wait is measured in
  // counted pauses.
  tempo.contar_so_quando(
      [&c](std::chrono::milliseconds) { return c.existe_estado("ajudante-fim.txt"); });
  auto r = trocar_launcher(t);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r->motivo, "o novo não ficou pronto a tempo");
  // 45 s in looks 100 ms apart.
  EXPECT_EQ(tempo.pausas(), repetir(450, 100ms));
}

TEST(TrocarLauncher, ConfirmacaoQueChegaNoPrazoFinalVale) {
  CenarioDeTroca c;
  TrocaLauncher t = c.preparar(CenarioDeTroca::ajudante(kAntigo, "confirmar"),
                               CenarioDeTroca::ajudante(kVersao, "nunca"), kVersao);
  t.espera = 1s;
  teste::TempoFalso tempo;
  tempo.contar_so_quando(
      [&c](std::chrono::milliseconds) { return c.existe_estado("ajudante-fim.txt"); });
  // The confirmation lands between the last look at "launcher-pronto" and the reading of
  // the clock that finds the deadline reached.
  const auto inicio = pf::agora_monotonico();
  // Runs on every clock reading. Once one second has passed it writes the confirmation just before
  // the deadline check, which must still accept it.
  tempo.ao_ler_relogio([&](std::chrono::nanoseconds agora) {
    if (agora - inicio >= 1s && !c.existe_estado("launcher-pronto"))
      teste::gravar(c.pasta_estado / "launcher-pronto", kVersao);
  });
  auto r = trocar_launcher(t);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(*r, ResultadoTroca::trocado());
  EXPECT_EQ(c.log().back(), "RESULTADO: trocado e confirmado");
}

TEST(TrocarLauncher, MarcaPendenteEArgumentosDoNovo) {
  CenarioDeTroca c;
  std::vector<std::string> tokens;
  for (const char* versao : {"1.2.0", "1.3.0"}) {
    TrocaLauncher t = c.preparar(CenarioDeTroca::ajudante(kAntigo, "confirmar"),
                                 CenarioDeTroca::ajudante(versao, "nunca"), versao);
    t.argumentos_extras = {"--bandeja"};
    t.espera = 1s;
    // Removes the previous run's finish file, so the second run waits for its own helper.
    fs::remove(c.pasta_estado / "ajudante-fim.txt");
    teste::TempoFalso tempo;
    std::string pendente;
    tempo.contar_so_quando([&](std::chrono::milliseconds) {
      if (!c.existe_estado("ajudante-fim.txt")) return false;
      // Reads the pending marker at the first counted pause, while the swap waits and the marker
      // still exists.
      if (pendente.empty()) pendente = c.estado("launcher-troca-pendente");
      return true;
    });
    ASSERT_TRUE(trocar_launcher(t).ok());
    // The pending marker: the token, ":" and the version, without a line end.
    ASSERT_EQ(pendente.size(), 32 + 1 + std::string(versao).size());
    const std::string token = pendente.substr(0, 32);
    EXPECT_EQ(token.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(pendente.substr(32), std::string(":") + versao);
    tokens.push_back(token);
    const auto chamadas = CenarioDeTroca::linhas(c.pasta_estado / "ajudante-chamadas.txt");
    ASSERT_FALSE(chamadas.empty());
    // The helper's last recorded call shows its arguments in order: "--pos-atualizacao", the
    // version, the token, then the extra arguments.
    EXPECT_EQ(chamadas.back(),
              std::string(versao) + ": --pos-atualizacao " + versao + " " + token + " --bandeja");
  }
  // Each swap generates its own token.
  EXPECT_NE(tokens[0], tokens[1]);
}

TEST(TrocarLauncher, OutraTrocaEmAndamentoNaoTocaEmNada) {
  CenarioDeTroca c;
  TrocaLauncher t = c.preparar("antigo", "novo", kVersao);
  teste::gravar(c.pasta_estado / "launcher-troca-ultima.txt", "a outra troca\n");
  teste::Cano pronta;
  teste::Cano fim;
  // A child process holds the swap lock on the same state folder. It returns 1 if it could not
  // take the lock, and esperar_filho checks that it returned 0.
  const pid_t outra = teste::em_processo_filho([&] {
    auto trava = launcher::TravaDeTroca::tentar(c.pasta_estado);
    if (!trava.ok() || !trava->has_value()) return 1;
    pronta.escrever('1');
    fim.ler();
    return 0;
  });
  // The parent closes its own write end, so if the child ends without writing, the read does not
  // wait forever.
  pronta.fechar_escrita();
  ASSERT_EQ(pronta.ler(), '1');
  auto r = trocar_launcher(t);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.erro(), Erro(TipoErro::Sistema, std::string(kTextoOutraTroca)));
  // The refusal comes before anything is touched: the log keeps the other swap's text, there is no
  // ".new" and no attempt mark.
  EXPECT_EQ(c.log(), std::vector<std::string>{"a outra troca"});
  EXPECT_EQ(teste::ler(c.instalado), "antigo");
  EXPECT_FALSE(fs::exists(c.copia));
  EXPECT_FALSE(c.existe_estado("launcher-tentado"));
  // Lets the child release the lock and end.
  fim.escrever('x');
  EXPECT_EQ(teste::esperar_filho(outra), 0);
}

}  // namespace
}  // namespace lirno::autoatualizacao
