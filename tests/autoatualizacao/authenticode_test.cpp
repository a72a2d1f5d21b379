// Tests: the Authenticode signer check: its configuration checks, the output's five fixed
// lines, the common-name and signer rules, every refusal over fake outputs, and the query's
// time limit with a fake program.
#include "nucleo/autoatualizacao/authenticode.hpp"

#include <gtest/gtest.h>

#include "tests/apoio/tempo_falso.hpp"

namespace lirno::autoatualizacao {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Lowers only the bytes A to Z, by adding 32, and leaves every other byte alone; the cases use it
// to show that hex thumbprints match whatever their letter case, e.g. "0123456789ABCDEF…" becomes
// "0123456789abcdef…".
std::string minusculas_ascii(std::string t) {
  for (char& c : t)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return t;
}

// Forty hex characters; AssinanteConfere shows that 39 or 41 characters never match, even when
// both sides agree.
const std::string kImpressao = "0123456789ABCDEF0123456789ABCDEF01234567";

// Builds the five KEY=value lines in the fixed order STATUS, EDITOR, EMISSOR, IMPRESSAO, CARIMBO,
// each ended by fim. Values go in raw, so a value holding a line break adds lines; the
// forged-subject cases rely on that.
std::string saida(std::string_view status, std::string_view editor, std::string_view emissor,
                  std::string_view impressao, std::string_view carimbo,
                  std::string_view fim = "\r\n") {
  std::string s;
  // Every pair has the type pair<const char*, string_view>, so the braced list deduces as one
  // initializer_list and the structured binding takes each key and value in order.
  for (auto [chave, valor] :
       {std::pair{"STATUS", status}, std::pair{"EDITOR", editor}, std::pair{"EMISSOR", emissor},
        std::pair{"IMPRESSAO", impressao}, std::pair{"CARIMBO", carimbo}})
    s += std::string(chave) + "=" + std::string(valor) + std::string(fim);
  return s;
}

// The accepting output most cases reuse: its subject CN "Lirno Tecnologia LTDA" and issuer CN "AC
// Confiavel" are what the name-based expectations compare against.
const std::string kValida = saida("Valid", "CN=Lirno Tecnologia LTDA, O=Lirno, C=BR",
                                  "CN=AC Confiavel, O=AC, C=US", kImpressao, "True");

// A query that answers the given output and counts its calls.
struct ConsultaFalsa {
  // The answer is built in place from its value or error: moving a whole ResultadoSo in
  // makes g++ 12 with the sanitizers warn that the error side its variant never built
  // may be read uninitialised.
  template <class Resposta>
  explicit ConsultaFalsa(Resposta r) : resposta(std::move(r)) {}
  // Returned by copy on each call, so one fake can answer several checks; PassoDaTroca reuses a
  // single fake for three checks.
  plataforma::ResultadoSo<plataforma::SaidaDaConsulta> resposta;
  unsigned chamadas = 0;
  fs::path alvo;
  // The returned query captures this, so the ConsultaFalsa must outlive every check that holds it;
  // chamadas and alvo record how often and for which path the check asked.
  ConsultaDeAssinatura operator()() {
    return [this](const fs::path& a) {
      ++chamadas;
      alvo = a;
      return resposta;
    };
  }
};

// Expected errors: recusada for a signer or output that is rejected, sistema for bad configuration
// and failed or timed-out queries.
Erro recusada(std::string texto) { return Erro(TipoErro::AssinaturaRecusada, std::move(texto)); }
Erro sistema(std::string texto) { return Erro(TipoErro::Sistema, std::move(texto)); }

TEST(Authenticode, DecisoesSobreSaidasFalsas) {
  // The refusal quotes the subject and issuer read from the output, not the expected ones, so the
  // three mismatch cases share this text.
  const std::string outro =
      "o launcher novo foi assinado por outro certificado (assunto «CN=Lirno Tecnologia LTDA, "
      "O=Lirno, C=BR», emissor «CN=AC Confiavel, O=AC, C=US»)";
  // The empty parentheses mean no status is quoted: an output that breaks the fixed five-line
  // shape is refused as unsigned, whatever its STATUS says.
  const std::string sem_status = "o launcher novo não tem assinatura de código válida ()";
  struct Caso {
    const char* nome;
    std::string editor, emissor;
    std::string saida;
    std::optional<Erro> esperado;
  };
  // The "thumbprint=" prefix makes the expected editor a thumbprint instead of a name; with it, an
  // empty issuer is allowed.
  const std::string impressao = "thumbprint=" + kImpressao;
  const std::vector<Caso> casos = {
      {"impressao confere, sem emissor", impressao, "", kValida, std::nullopt},
      {"impressao em minusculas confere", "thumbprint=" + minusculas_ascii(kImpressao), "", kValida,
       std::nullopt},
      {"nome e emissor conferem", "lirno tecnologia ltda", " AC Confiavel ", kValida, std::nullopt},
      {"linhas com LF apenas e linhas em branco no fim", impressao, "",
       saida("Valid", "CN=X", "CN=Y", kImpressao, "True", "\n") + "\n  \n", std::nullopt},
      {"status nao valido", impressao, "", saida("NotSigned", "", "", "", "False"),
       recusada("o launcher novo não tem assinatura de código válida (NotSigned)")},
      {"status HashMismatch", impressao, "",
       saida("HashMismatch", "CN=X", "CN=Y", kImpressao, "True"),
       recusada("o launcher novo não tem assinatura de código válida (HashMismatch)")},
      {"sem linha STATUS", impressao, "",
       "EDITOR=CN=X\r\nEMISSOR=CN=Y\r\nIMPRESSAO=" + kImpressao + "\r\nCARIMBO=True\r\n",
       recusada(sem_status)},
      {"saida vazia", impressao, "", "", recusada(sem_status)},
      {"sem carimbo", impressao, "", saida("Valid", "CN=X", "CN=Y", kImpressao, "False"),
       recusada("o launcher novo está assinado sem carimbo de tempo")},
      {"carimbo em minusculas", impressao, "", saida("Valid", "CN=X", "CN=Y", kImpressao, "true"),
       recusada("o launcher novo está assinado sem carimbo de tempo")},
      {"outra impressao", "thumbprint=" + std::string(40, 'F'), "", kValida, recusada(outro)},
      {"outro editor", "Outra Empresa", "AC Confiavel", kValida, recusada(outro)},
      {"outro emissor", "Lirno Tecnologia LTDA", "Outra AC", kValida, recusada(outro)},
      {"emissor errado com impressao certa", impressao, "Outra AC", kValida, recusada(outro)},
      // A subject with a line break tries to put its own IMPRESSAO and CARIMBO ahead of the
      // real lines; the fixed lines refuse the whole output.
      {"linhas forjadas no assunto", impressao, "",
       saida("Valid", "CN=Mau\r\nEMISSOR=CN=AC\r\nIMPRESSAO=" + kImpressao + "\r\nCARIMBO=True",
             "CN=AC Real", std::string(40, '9'), "False"),
       recusada(sem_status)},
      {"retorno de carro dentro do assunto", impressao, "",
       saida("Valid", "CN=Mau\rIMPRESSAO=" + kImpressao, "CN=AC", kImpressao, "True"),
       recusada(sem_status)},
      {"linha a mais no fim", impressao, "", kValida + "CARIMBO=True\r\n", recusada(sem_status)},
      {"chaves fora de ordem", impressao, "",
       "EDITOR=CN=X\r\nSTATUS=Valid\r\nEMISSOR=CN=Y\r\nIMPRESSAO=" + kImpressao +
           "\r\nCARIMBO=True\r\n",
       recusada(sem_status)},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    // A fresh fake per case keeps chamadas at zero before the check runs.
    ConsultaFalsa consulta{plataforma::SaidaDaConsulta(c.saida)};
    auto r = conferir_authenticode("/novo/lnlauncher-app.exe.new", c.editor, c.emissor, consulta());
    // Even refused outputs cost exactly one query, because every case here has a valid
    // configuration and the refusal comes from reading the output.
    EXPECT_EQ(consulta.chamadas, 1u);
    EXPECT_EQ(consulta.alvo, fs::path("/novo/lnlauncher-app.exe.new"));
    // Cases without an expected error must pass; the error is streamed so a failure shows why.
    if (!c.esperado) {
      EXPECT_TRUE(r.ok()) << r.erro();
      continue;
    }
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.erro(), *c.esperado);
  }
}

// Configuration faults are Sistema errors and are found before the query runs, as the zero call
// count checks.
TEST(Authenticode, ConfiguracaoConferidaAntesDaConsulta) {
  struct Caso {
    std::string editor, emissor;
    std::optional<std::string> erro;
  };
  // An editor of blanks only counts as empty; a name needs a non-blank issuer; the thumbprint
  // prefix must be lower case and start the text with no leading space.
  const Caso casos[] = {
      {"", "AC", "editor esperado vazio"},
      {" \t ", "AC", "editor esperado vazio"},
      {"Lirno", "",
       "configuração insuficiente: informe thumbprint=… ou o emissor (CN) junto do "
       "editor"},
      {"Lirno", "   ",
       "configuração insuficiente: informe thumbprint=… ou o emissor (CN) junto "
       "do editor"},
      // Only "thumbprint=" exactly, at the very start, spares the issuer.
      {"Thumbprint=" + kImpressao, "",
       "configuração insuficiente: informe thumbprint=… ou o "
       "emissor (CN) junto do editor"},
      {" thumbprint=" + kImpressao, "",
       "configuração insuficiente: informe thumbprint=… ou o "
       "emissor (CN) junto do editor"},
      {"thumbprint=" + kImpressao, "", std::nullopt},
      {"Lirno", "AC", std::nullopt},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.editor + "|" + c.emissor);
    ConsultaFalsa consulta{plataforma::SaidaDaConsulta(kValida)};
    auto r = conferir_authenticode("x", c.editor, c.emissor, consulta());
    if (c.erro) {
      ASSERT_FALSE(r.ok());
      EXPECT_EQ(r.erro(), sistema(*c.erro));
      EXPECT_EQ(consulta.chamadas, 0u) << "refused before any query";
    } else {
      EXPECT_EQ(consulta.chamadas, 1u);
    }
  }
}

TEST(Authenticode, FalhasDaConsulta) {
  // The query cannot start (code 2); the check keeps the system's "(os error 2)" wording in its
  // own text.
  ConsultaFalsa nao_inicia{plataforma::erro_de_codigo_windows(2)};
  auto r = conferir_authenticode("x", "thumbprint=" + kImpressao, "", nao_inicia());
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.erro().tipo, TipoErro::Sistema);
  EXPECT_NE(r.erro().texto.find("(os error 2)"), std::string::npos) << r.erro();

  // A default-constructed SaidaDaConsulta is what the check reports as the query taking too long.
  ConsultaFalsa demorou{plataforma::SaidaDaConsulta()};
  EXPECT_EQ(conferir_authenticode("x", "thumbprint=" + kImpressao, "", demorou()).erro(),
            sistema("a conferência da assinatura demorou demais"));

  // The Linux backend: no Authenticode here, said in our own words.
  EXPECT_EQ(conferir_authenticode("x", "thumbprint=" + kImpressao, "").erro(),
            sistema("este sistema não confere assinaturas Authenticode"));
}

TEST(Authenticode, ConsultaComProgramaFalso) {
  // The query's mechanics end to end, /bin/sh in PowerShell's place: its output pipe, the
  // target in LIRNO_ALVO, invalid UTF-8 replaced.
  teste::TempoFalso tempo(1ms);
  // Each fake runs /bin/sh -c with the script, the target and the given times through the real
  // consultar_com_programa.
  auto falso = [](const std::string& script, plataforma::TemposDaConsulta tempos) {
    return [script, tempos](const fs::path& alvo) {
      return plataforma::consultar_com_programa("/bin/sh", {"-c", script}, alvo, tempos);
    };
  };
  // A 24-hour limit, so this fake never runs out of time during the test.
  const plataforma::TemposDaConsulta sem_limite{std::chrono::hours(24), 100ms};
  // The %s takes $LIRNO_ALVO, the checked path, so the target becomes the subject CN; \377 is a
  // byte that is not valid UTF-8 and comes back as the replacement character EF BF BD.
  const std::string cinco_linhas =
      "printf 'STATUS=Valid\\r\\nEDITOR=CN=%s\\r\\nEMISSOR=CN=AC \\377\\r\\nIMPRESSAO=" +
      kImpressao + "\\r\\nCARIMBO=True\\r\\n' \"$LIRNO_ALVO\"";
  // The target is the fake's subject name, so the check sees it come back.
  auto certo =
      conferir_authenticode("Lirno", "Lirno", "AC \xEF\xBF\xBD", falso(cinco_linhas, sem_limite));
  // Target "Lirno" yields CN=Lirno, matching the expected editor "Lirno" and the issuer with the
  // replaced byte.
  EXPECT_TRUE(certo.ok()) << certo.erro();
  // Target "Outro" yields CN=Outro, which differs from "Lirno"; the refusal quotes the replaced
  // byte as read.
  auto outro =
      conferir_authenticode("Outro", "Lirno", "AC \xEF\xBF\xBD", falso(cinco_linhas, sem_limite));
  ASSERT_FALSE(outro.ok());
  EXPECT_EQ(outro.erro(), recusada("o launcher novo foi assinado por outro certificado (assunto "
                                   "«CN=Outro», emissor «CN=AC \xEF\xBF\xBD»)"));

  // A query that never ends, with its limit injected short.
  teste::TempoFalso curto;
  // A 200 ms limit against sleep 1000 (seconds): the check stops waiting and reports the timeout
  // error.
  auto r = conferir_authenticode("x", "Lirno", "AC", falso("exec sleep 1000", {200ms, 100ms}));
  EXPECT_EQ(r.erro(), sistema("a conferência da assinatura demorou demais"));
}

// Values are trimmed, an empty value is returned as is, keys must match whole and in exact case,
// and the last line may lack its line end.
TEST(Authenticode, CampoDaSaida) {
  EXPECT_EQ(campo_da_saida(kValida, "STATUS"), "Valid");
  EXPECT_EQ(campo_da_saida(kValida, "EDITOR"), "CN=Lirno Tecnologia LTDA, O=Lirno, C=BR");
  EXPECT_EQ(campo_da_saida(kValida, "IMPRESSAO"), kImpressao);
  EXPECT_EQ(campo_da_saida(kValida, "CARIMBO"), "True");
  EXPECT_EQ(campo_da_saida(kValida, "OUTRA"), "");
  EXPECT_EQ(campo_da_saida(saida("  Valid ", "", "", "", ""), "STATUS"), "Valid");
  EXPECT_EQ(campo_da_saida(saida("Valid", "", "", "", "", "\n"), "EDITOR"), "")
      << "an empty value is a value";
  // Lowercase "status" is not the key STATUS, so nothing is found and the result is empty.
  EXPECT_EQ(campo_da_saida("status=Valid\nEDITOR=\nEMISSOR=\nIMPRESSAO=\nCARIMBO=\n", "STATUS"), "")
      << "keys in exact letter case";
  EXPECT_EQ(campo_da_saida("STATUS=Valid\nEDITOR=\nEMISSOR=\nIMPRESSAO=\nCARIMBO=", "CARIMBO"), "")
      << "the last line needs no line end";
  EXPECT_EQ(campo_da_saida("STATUS=Valid\nEDITOR=\nEMISSOR=\nIMPRESSAO=\nCARIMBO=True", "CARIMBO"),
            "True");
  // STATUSX does not count as STATUS: the key must end right at "=".
  EXPECT_EQ(campo_da_saida("STATUSX=Valid\nEDITOR=\nEMISSOR=\nIMPRESSAO=\nCARIMBO=", "STATUS"), "");
}

// The CN key ignores letter case and leading blanks but allows no blank before "="; quoted values
// keep their commas, a CN inside quotes is skipped, the first CN wins, and "CN=" gives an empty
// string rather than nothing.
TEST(Authenticode, CnDoNome) {
  const std::pair<std::string, std::optional<std::string>> casos[] = {
      {"CN=Lirno Tecnologia LTDA, O=\"Lirno, Inc.\", C=BR", "Lirno Tecnologia LTDA"},
      {"cn =Lirno", std::nullopt},
      {" cN=  Lirno  , O=X", "Lirno"},
      {"O=\"Empresa, CN=Falso\", CN=Verdadeiro", "Verdadeiro"},
      {"O=Lirno, C=BR", std::nullopt},
      {"", std::nullopt},
      {"CN=", ""},
      {"CN=\"Nome, com virgula\"", "Nome, com virgula"},
      {"O=X, CN=Primeiro, CN=Segundo", "Primeiro"},
  };
  for (const auto& [nome, cn] : casos) EXPECT_EQ(cn_do_nome(nome), cn) << nome;
}

// With a thumbprint, the hex is compared ignoring case and outer blanks and must be exactly 40
// valid hex characters. An issuer, if given, must equal the issuer CN ignoring case. Without a
// thumbprint, the editor must equal the whole subject CN ignoring case.
TEST(Authenticode, AssinanteConfere) {
  const std::string sujeito = "CN=Lirno, O=Lirno";
  const std::string emissor = "CN=AC Raiz, O=AC";
  struct Caso {
    std::string impressao_lida, editor, emissor;
    bool confere;
  };
  const std::string minusc = "0123456789abcdef0123456789abcdef01234567";
  const std::vector<Caso> casos = {
      {kImpressao, "thumbprint=" + minusc, "", true},
      {kImpressao, "thumbprint= " + minusc + " ", "", true},
      {" " + kImpressao + " ", "thumbprint=" + minusc, "", true},
      {kImpressao, "thumbprint=" + minusc.substr(0, 39), "", false},
      {kImpressao.substr(0, 39), "thumbprint=" + minusc.substr(0, 39), "", false},
      {kImpressao + "8", "thumbprint=" + minusc + "8", "", false},
      {"G" + kImpressao.substr(1), "thumbprint=g" + minusc.substr(1), "", false},
      {kImpressao, "thumbprint=" + minusc, "ac raiz", true},
      {kImpressao, "thumbprint=" + minusc, "AC Outra", false},
      {kImpressao, "LIRNO", "AC RAIZ", true},
      {kImpressao, "Lirno Ltda", "AC Raiz", false},
      {kImpressao, "thumbprint=", "", false},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.editor + "|" + c.emissor + "|" + c.impressao_lida);
    EXPECT_EQ(assinante_confere(sujeito, emissor, c.impressao_lida, c.editor, c.emissor),
              c.confere);
  }
  // Without a CN in the subject there is no name to compare, even when the O value equals the
  // expected editor.
  EXPECT_FALSE(assinante_confere("O=Sem Nome", emissor, kImpressao, "Sem Nome", "AC Raiz"))
      << "a subject without a CN never matches a name";
  // The same holds for the issuer: an issuer name without a CN never matches an expected issuer.
  EXPECT_FALSE(assinante_confere(sujeito, "O=Sem CN", kImpressao, "Lirno", "AC Raiz"));
}

TEST(Authenticode, PassoDaTroca) {
  ConsultaFalsa consulta{plataforma::SaidaDaConsulta(kValida)};
  // With no expected signer, the swap step passes without running the query at all.
  auto sem_assinante = conferir_assinatura(std::nullopt, consulta());
  EXPECT_TRUE(sem_assinante("/novo").ok());
  EXPECT_EQ(consulta.chamadas, 0u) << "no expected signer: nothing is asked";

  auto com_assinante =
      conferir_assinatura(AssinanteEsperado{"Lirno Tecnologia LTDA", "AC Confiavel"}, consulta());
  EXPECT_TRUE(com_assinante("/novo/lnlauncher-app.exe.new").ok());
  EXPECT_EQ(consulta.chamadas, 1u);
  EXPECT_EQ(consulta.alvo, fs::path("/novo/lnlauncher-app.exe.new"));
  // A wrong editor turns into an AssinaturaRecusada error from the same fake output.
  auto errado = conferir_assinatura(AssinanteEsperado{"Outro", "AC Confiavel"}, consulta());
  EXPECT_EQ(errado("/novo").erro().tipo, TipoErro::AssinaturaRecusada);
}

}  // namespace
}  // namespace lirno::autoatualizacao
