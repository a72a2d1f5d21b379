// Whole-file replacement: temporary names, leftovers of killed writers, the rename retries.
#include "plataforma/substituicao.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "plataforma/arquivos.hpp"
#include "plataforma/codigos_windows.hpp"
#include "plataforma/registro.hpp"
#include "tests/apoio/processo_filho.hpp"
#include "tests/apoio/tempo_falso.hpp"
#include "tests/apoio/temporario.hpp"

namespace lirno::plataforma {
namespace {

namespace fs = std::filesystem;

class Substituicao : public ::testing::Test {
 protected:
  void TearDown() override { limpar_falhas(); }
  std::vector<std::string> nomes() const {
    std::vector<std::string> r;
    for (auto& e : fs::directory_iterator(pasta.caminho()))
      r.push_back(e.path().filename().string());
    std::sort(r.begin(), r.end());
    return r;
  }
  teste::PastaTemporaria pasta;
  fs::path alvo = pasta / "estado.json";
};

TEST_F(Substituicao, NomeTemporarioTemPidContadorEMarcaDoProcesso) {
  const std::string pid = std::to_string(::getpid());
  const std::string a = nome_temporario(alvo, 7).filename().string();
  const std::string prefixo = "estado.tmp" + pid + "-7-";
  ASSERT_TRUE(a.starts_with(prefixo)) << a;
  const std::string marca = a.substr(prefixo.size());
  EXPECT_EQ(marca.size(), 16u);
  EXPECT_EQ(marca.find_first_not_of("0123456789abcdef"), std::string::npos) << marca;
  // Stable within the process, so that a test can plant the next name.
  EXPECT_EQ(nome_temporario(alvo, 7), nome_temporario(alvo, 7));
  EXPECT_EQ(nome_temporario(pasta / "trava", 8).filename(), "trava.tmp" + pid + "-8-" + marca);

  // A child with the same counter value has its own pid and its own mark.
  teste::Cano cano;
  const pid_t filho = teste::em_processo_filho([&] {
    cano.fechar_leitura();
    const std::string n = nome_temporario(alvo, 7).filename().string();
    for (char c : n) cano.escrever(c);
    return 0;
  });
  cano.fechar_escrita();
  std::string do_filho;
  for (char c = cano.ler(); c != '\0'; c = cano.ler()) do_filho += c;
  ASSERT_EQ(teste::esperar_filho(filho), 0);
  const std::string prefixo_filho = "estado.tmp" + std::to_string(filho) + "-7-";
  ASSERT_TRUE(do_filho.starts_with(prefixo_filho)) << do_filho;
  EXPECT_NE(do_filho.substr(prefixo_filho.size()), marca);
}

TEST_F(Substituicao, SobraDeUmProcessoMortoNoNomeNaoImpedeASubstituicao) {
  ASSERT_TRUE(substituir_arquivo(alvo, "velho").ok());
  // A killed writer left a file under the very name the next replacement draws.
  const fs::path sobra = nome_temporario(alvo, contador_de_nomes.load());
  teste::gravar(sobra, "metade de um estado");
  auto r = substituir_arquivo(alvo, "novo");
  ASSERT_TRUE(r.ok()) << r.erro().texto();
  EXPECT_EQ(teste::ler(alvo), "novo");
  EXPECT_EQ(nomes(), std::vector<std::string>{"estado.json"});
}

TEST_F(Substituicao, NomeOcupadoERecriadoAteUmLimite) {
  // Taken once: removed and created again.
  injetar_falha(OpArquivo::CriarNovo, codigo::kArquivoExiste, 1);
  auto r = substituir_arquivo(alvo, "um");
  ASSERT_TRUE(r.ok()) << r.erro().texto();
  EXPECT_EQ(falhas_consumidas(), 1u);
  EXPECT_EQ(teste::ler(alvo), "um");
  limpar_falhas();
  // Always taken: three attempts, then the failure, and the target is untouched.
  injetar_falha(OpArquivo::CriarNovo, codigo::kArquivoExiste, 100);
  r = substituir_arquivo(alvo, "dois");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.erro().codigo_windows, codigo::kArquivoExiste);
  EXPECT_EQ(falhas_consumidas(), 3u);
  EXPECT_EQ(teste::ler(alvo), "um");
  // Another creation failure is not retried.
  limpar_falhas();
  injetar_falha(OpArquivo::CriarNovo, codigo::kDiscoCheio, 100);
  r = substituir_arquivo(alvo, "tres");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(falhas_consumidas(), 1u);
}

TEST_F(Substituicao, AlvoEmUsoEsperaOuFalhaDeUmaVez) {
  ASSERT_TRUE(substituir_arquivo(alvo, "velho").ok());
  teste::TempoFalso espera;
  injetar_falha(OpArquivo::Renomear, codigo::kTrechoBloqueado, 2);
  ASSERT_TRUE(substituir_arquivo(alvo, "novo").ok());
  EXPECT_EQ(espera.pausas().size(), 2u);
  EXPECT_EQ(espera.total(), std::chrono::milliseconds(600));
  EXPECT_EQ(teste::ler(alvo), "novo");

  limpar_falhas();
  injetar_falha(OpArquivo::Renomear, codigo::kEmUso, 1);
  auto r = substituir_arquivo(alvo, "outro", Durabilidade::SemDescarregar, AlvoEmUso::Falhar);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.erro().codigo_windows, codigo::kEmUso);
  EXPECT_EQ(espera.pausas().size(), 2u);
  EXPECT_EQ(teste::ler(alvo), "novo");
  EXPECT_EQ(nomes(), std::vector<std::string>{"estado.json"});
}

TEST_F(Substituicao, RegistroUsaAMesmaSubstituicao) {
  Registro reg(pasta / "registro");
  ASSERT_TRUE(reg.escrever_valor(Colmeia::HKCU, "Software\\A", "v", ValorRegistro::dword(1)).ok());
  // A hive briefly held by another program is waited out like any other file.
  teste::TempoFalso espera;
  injetar_falha(OpArquivo::Renomear, codigo::kEmUso, 3, "HKCU.json");
  ASSERT_TRUE(reg.escrever_valor(Colmeia::HKCU, "Software\\A", "v", ValorRegistro::dword(2)).ok());
  EXPECT_EQ(espera.pausas().size(), 3u);
  EXPECT_EQ(reg.ler_valor(Colmeia::HKCU, "Software\\A", "v")->numero, 2u);
  // And a leftover under its next temporary name is no obstacle.
  teste::gravar(nome_temporario(pasta / "registro" / "HKCU.json", contador_de_nomes.load()), "x");
  ASSERT_TRUE(reg.escrever_valor(Colmeia::HKCU, "Software\\A", "v", ValorRegistro::dword(3)).ok());
  std::vector<std::string> arquivos;
  for (auto& e : fs::directory_iterator(pasta / "registro"))
    arquivos.push_back(e.path().filename().string());
  EXPECT_EQ(std::count_if(arquivos.begin(), arquivos.end(),
                          [](const std::string& n) { return n.find(".tmp") != std::string::npos; }),
            0);
}

TEST_F(Substituicao, TemporariosDeProcessosEncerradosSaemOsDeVivosFicam) {
  // A pid that no longer runs: a child that has ended and been reaped.
  const pid_t morto = teste::em_processo_filho([] { return 0; });
  ASSERT_EQ(teste::esperar_filho(morto), 0);
  const std::string m = std::to_string(morto);
  const std::string vivo = std::to_string(::getppid());
  const std::string eu = std::to_string(::getpid());
  const std::string marca = "0123456789abcdef";
  const std::vector<std::string> saem = {"estado.tmp" + m + "-3-" + marca,
                                         "HKCU.tmp" + m + "-0-" + marca,
                                         "trava.tmp" + m + "-9-" + marca};
  const std::vector<std::string> ficam = {
      "estado.tmp" + vivo + "-3-" + marca,  // a live process's
      "estado.tmp" + eu + "-3-" + marca,    // this one's
      "estado.json",
      "estado.tmp" + m + "-3-" + marca.substr(1),  // not of the form: the mark is short
      "estado.tmp" + m + "-x-" + marca,
      "estadotmp" + m + "-3-" + marca,
  };
  for (const auto& n : saem) teste::gravar(pasta / n, "x");
  for (const auto& n : ficam) teste::gravar(pasta / n, "x");
  fs::create_directory(pasta / ("pasta.tmp" + m + "-1-" + marca));  // only files go

  remover_temporarios_abandonados(pasta.caminho());

  std::vector<std::string> esperado = ficam;
  esperado.push_back("pasta.tmp" + m + "-1-" + marca);
  std::sort(esperado.begin(), esperado.end());
  EXPECT_EQ(nomes(), esperado);
  EXPECT_EQ(dono_do_temporario("estado.tmp" + m + "-3-" + marca),
            static_cast<std::uint32_t>(morto));
  EXPECT_FALSE(dono_do_temporario("estado.json"));
}

}  // namespace
}  // namespace lirno::plataforma
