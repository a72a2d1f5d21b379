// Tests: a launcher killed at any step of an install, update, repair, uninstall or removal
// of every app. The child process runs the real operation through the service and dies at
// a chosen step of the platform seams (every file, folder, registry and extraction call
// is one step), so that the kills follow the child's own progress, whatever the machine's
// speed. The next operation that takes the lock, here the view, must leave disk and state
// agreeing.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <random>
#include <set>

#include <nlohmann/json.hpp>

#include "nucleo/apps/atalhos.hpp"
#include "nucleo/apps/diario.hpp"
#include "nucleo/apps/instalacao_app.hpp"
#include "nucleo/apps/mensagens_nativas.hpp"
#include "nucleo/apps/nome_no_registro.hpp"
#include "nucleo/apps/operacoes_instalacao.hpp"
#include "nucleo/base/utilidades.hpp"
#include "plataforma/arquivos.hpp"
#include "plataforma/chaves_registro.hpp"
#include "plataforma/injecao.hpp"
#include "tests/apoio/lnkinfo.hpp"
#include "tests/apoio/processo_filho.hpp"
#include "tests/servico/cenario_operacoes_apps.hpp"

namespace lirno::servico::teste_operacoes {
namespace {

using plataforma::Colmeia;

std::atomic<long> g_passos{0};
long g_morrer_no_passo = 0;  // 0: never

void contar_passo() {
  const long n = g_passos.fetch_add(1) + 1;
  if (n == g_morrer_no_passo) ::kill(::getpid(), SIGKILL);
}

constexpr const char* kAssociacaoEditor = "Software\\Classes\\Lirno.Editor.txt";
constexpr const char* kNmChrome =
    "Software\\Google\\Chrome\\NativeMessagingHosts\\io.lirno.assinador";

class Interrupcao : public CenarioOperacoes {
 protected:
  Interrupcao() { instante_ = base().parent_path() / "instante"; }

  // The profile as it is now becomes the state every round starts from.
  void guardar_instante() { guardar_instante(instante_); }
  void guardar_instante(const fs::path& instante) {
    fs::remove_all(instante);
    for (const auto& [nome, origem] : lugares()) {
      if (!fs::exists(origem)) continue;
      fs::create_directories(instante / nome);
      copiar(origem, instante / nome);
    }
  }
  void voltar_ao_instante() { voltar_ao_instante(instante_); }
  void voltar_ao_instante(const fs::path& instante) {
    for (const auto& [nome, destino] : lugares()) {
      fs::remove_all(destino);
      if (!fs::exists(instante / nome)) continue;
      fs::create_directories(destino);
      copiar(instante / nome, destino);
    }
  }

  // With the extended attributes: a dead holder's "trava" keeps the mark that lets the next
  // take break it at once.
  static void copiar(const fs::path& origem, const fs::path& destino) {
    fs::copy(origem, destino, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    for (const auto& e : fs::recursive_directory_iterator(origem)) {
      if (!e.is_regular_file() || e.is_symlink()) continue;
      const fs::path alvo = destino / fs::relative(e.path(), origem);
      char nomes[1024];
      const ssize_t n = ::listxattr(e.path().c_str(), nomes, sizeof nomes);
      for (ssize_t i = 0; i < n; i += static_cast<ssize_t>(std::strlen(nomes + i)) + 1) {
        char valor[256];
        const ssize_t v = ::getxattr(e.path().c_str(), nomes + i, valor, sizeof valor);
        if (v >= 0) {
          ASSERT_EQ(::setxattr(alvo.c_str(), nomes + i, valor, static_cast<std::size_t>(v), 0), 0);
        }
      }
    }
  }

  // Runs `operacao` in a child that dies at step `passo` (0: never); true when it died.
  template <class Operacao>
  bool em_filho(long passo, Operacao operacao, long* passos = nullptr) {
    teste::Cano contagem;
    const pid_t filho = teste::em_processo_filho([&] {
      contagem.fechar_leitura();
      g_passos = 0;
      g_morrer_no_passo = passo;
      plataforma::observador_de_operacoes = &contar_passo;
      operacao();
      plataforma::observador_de_operacoes = nullptr;
      const long n = g_passos.load();
      return ::write(contagem.fd[1], &n, sizeof n) == sizeof n ? 0 : 1;
    });
    contagem.fechar_escrita();
    long n = 0;
    const bool leu = ::read(contagem.fd[0], &n, sizeof n) == sizeof n;
    const int codigo = teste::esperar_filho(filho);
    if (passos && leu) *passos = n;
    return codigo == -1;
  }

  // Kills `operacao` at random steps, each round from the saved instant, then runs the view
  // and checks the promise. Returns how many rounds the child died in.
  template <class Operacao>
  int campanha(const char* nome, int rodadas, Operacao operacao) {
    voltar_ao_instante();
    long total = 0;
    EXPECT_FALSE(em_filho(0, operacao, &total));
    EXPECT_GT(total, 10) << nome;
    if (total < 1) return 0;  // the whole run reported nothing: no step to draw
    std::mt19937 aleatorio(static_cast<unsigned>(std::hash<std::string>{}(nome)));
    std::uniform_int_distribution<long> passo(1, total);
    int mortes = 0;
    int ruins = 0;
    for (int r = 0; r < rodadas; ++r) {
      voltar_ao_instante();
      const long k = passo(aleatorio);
      mortes += em_filho(k, operacao);
      auto v = servico().visao(false);
      EXPECT_TRUE(v.ok()) << nome << " passo " << k;
      relatar(conferir(), ruins,
              std::string(nome) + ", killed at step " + std::to_string(k) + " of " +
                  std::to_string(total));
    }
    std::cout << "[ kills    ] " << nome << ": " << mortes << " of " << rodadas
              << " rounds killed (steps 1.." << total << "), " << ruins << " left disagreeing\n";
    return mortes;
  }

  // Kills `operacao` so that it leaves a journal: at each step of `passos`, and at `rodadas`
  // random steps. Then kills the next holder of the lock, in its replay of that journal, at
  // each step in turn, each time from the same interrupted profile, until a kill comes after
  // the replay ended; after each, a view must leave disk and state agreeing.
  template <class Operacao>
  void campanha_da_retomada(const char* nome, std::vector<long> passos, int rodadas,
                            Operacao operacao) {
    voltar_ao_instante();
    long total = 0;
    ASSERT_FALSE(em_filho(0, operacao, &total));
    ASSERT_GT(total, 10) << nome;
    std::mt19937 aleatorio(static_cast<unsigned>(std::hash<std::string>{}(nome)));
    std::uniform_int_distribution<long> passo(1, total);
    for (int r = 0; r < rodadas; ++r) passos.push_back(0);
    const fs::path interrompido = base().parent_path() / "interrompido";
    int retomadas = 0;
    int ruins = 0;
    for (long k : passos) {
      const bool sorteado = k == 0;
      for (int tentativa = 0; tentativa < 50; ++tentativa) {
        voltar_ao_instante();
        if (sorteado) k = passo(aleatorio);
        em_filho(k, operacao);
        if (diario_aberto() || !sorteado) break;
      }
      ASSERT_TRUE(diario_aberto()) << nome << " killed at step " << k;
      guardar_instante(interrompido);
      for (long j = 1; j < 5000; ++j) {
        voltar_ao_instante(interrompido);
        const bool morreu = em_filho(j, [&] {
          auto ctx = contexto();
          (void)apps::tomar_trava(ctx);
        });
        const bool terminou = !diario_aberto();
        EXPECT_TRUE(servico().visao(false).ok()) << nome;
        relatar(conferir(), ruins,
                std::string(nome) + ", killed at step " + std::to_string(k) + " of " +
                    std::to_string(total) + ", its replay at step " + std::to_string(j));
        if (!morreu || terminou) break;
        ++retomadas;
      }
    }
    voltar_ao_instante();
    std::cout << "[ kills    ] " << nome << ": " << retomadas
              << " replays killed, at each step, of " << passos.size()
              << " interrupted operations (steps 1.." << total << "), " << ruins
              << " left disagreeing\n";
    EXPECT_GT(retomadas, 0) << nome;
  }

  // The first step at which a kill of `operacao` leaves the profile with `feito` true (it stays
  // true for every later step), from the saved instant.
  template <class Operacao, class Feito>
  long primeiro_passo_em_que(Operacao operacao, Feito feito) {
    voltar_ao_instante();
    long total = 0;
    em_filho(0, operacao, &total);
    EXPECT_TRUE(feito());
    long nao = 0;
    long sim = total;
    while (sim - nao > 1) {
      const long meio = nao + (sim - nao) / 2;
      voltar_ao_instante();
      em_filho(meio, operacao);
      (feito() ? sim : nao) = meio;
    }
    voltar_ao_instante();
    return sim;
  }

  // Whether a file type of the editor opens the executable of version `v`: its registration
  // began.
  bool tipo_na_versao(const std::string& v) {
    for (const auto& [_, comando] : tipos_do_editor(registro()))
      if (comando.find(versao(kEditor, v).string()) != std::string::npos) return true;
    return false;
  }

  bool diario_aberto() {
    return fs::exists(apps::caminho_diario(t.ambiente())) ||
           fs::exists(apps::caminho_diario_requisitos(t.ambiente()));
  }

  // Counts a round that left disagreement; the first three are reported.
  static void relatar(const std::vector<std::string>& falhas, int& ruins,
                      const std::string& rodada) {
    if (falhas.empty() || ++ruins > 3) return;
    std::string texto;
    for (const std::string& f : falhas) texto += "\n  " + f;
    ADD_FAILURE() << rodada << ":" << texto;
  }

  // The editor's ProgIDs, each with its open command (empty when it has none).
  std::map<std::string, std::string> tipos_do_editor(const plataforma::Registro& reg) {
    std::map<std::string, std::string> tipos;
    auto chaves = reg.subchaves(Colmeia::HKCU, "Software\\Classes");
    if (!chaves.ok()) return tipos;
    for (const std::string& chave : *chaves) {
      if (!chave.starts_with("Lirno.Editor.")) continue;
      auto comando = reg.ler_valor(Colmeia::HKCU,
                                   "Software\\Classes\\" + chave + "\\shell\\open\\command", "");
      tipos[chave] = comando.ok() ? comando->texto : "";
    }
    return tipos;
  }

  // What disagrees between the disk and the state.
  std::vector<std::string> conferir() {
    std::vector<std::string> f;
    const operacao::Estado estado = estado_no_disco();
    const plataforma::Registro reg = registro();
    const Ambiente& a = t.ambiente();
    for (const auto& [id, i] : estado.instalados) {
      const fs::path pasta = versao(id, i.versao);
      const std::string exe = teste::ler(operacao::executavel_na_versao(pasta, i.executavel));
      if (calcular_sha256(exe) != i.sha256_executavel)
        f.push_back(id + ": executable missing or changed");
      if (teste::ler(apps::caminho_atual(a, id)) !=
          apps::texto_atual(i.versao, i.sha256_executavel))
        f.push_back(id + ": atual.json differs from the record");
      auto versao_registrada = reg.ler_valor(Colmeia::HKCU, entrada(id), "DisplayVersion");
      if (!versao_registrada.ok() || versao_registrada->texto != i.versao)
        f.push_back(id + ": Uninstall entry differs from the record");
      if (i.abre) {
        auto campos = teste::ler_com_lnkinfo(a.pasta_atalhos / (i.nome + ".lnk"));
        if (!campos || (*campos)["Working directory"] != pasta.string())
          f.push_back(id + ": shortcut missing or into another version");
      }
    }
    for (const char* id : {kEditor, kAssinador}) {
      if (estado.instalados.contains(id)) continue;
      if (fs::exists(app(id) / "versoes") && !fs::is_empty(app(id) / "versoes"))
        f.push_back(std::string(id) + ": version folder without a record");
      if (fs::exists(apps::caminho_atual(a, id)))
        f.push_back(std::string(id) + ": atual.json without a record");
      if (reg.chave_existe(Colmeia::HKCU, entrada(id)))
        f.push_back(std::string(id) + ": Uninstall entry without a record");
    }
    std::set<std::string> atalhos;
    for (const auto& [id, i] : estado.instalados)
      if (i.abre) atalhos.insert(i.nome + ".lnk");
    for (const auto& e : fs::directory_iterator(a.pasta_atalhos)) {
      const std::string n = e.path().filename();
      if (n.find(".tmp") != std::string::npos)
        f.push_back("left in the shortcut folder: " + n);
      else if (!atalhos.contains(n))
        f.push_back("shortcut without a record: " + n);
    }
    if (!estado.instalados.contains(kEditor) && reg.chave_existe(Colmeia::HKCU, kAssociacaoEditor))
      f.push_back("editor: association without a record");
    conferir_tipos(estado, reg, f);
    for (const auto& [id, i] : estado.instalados)
      for (const std::string& m : i.motivos)
        if (m.starts_with("requer:") && !estado.instalados.contains(m.substr(7)))
          f.push_back(id + ": reason " + m + " names an app without a record");
    if (!estado.instalados.contains(kAssinador) && reg.chave_existe(Colmeia::HKCU, kNmChrome))
      f.push_back("assinador: browser host without a record");
    if (!fs::is_empty(preparo())) f.push_back("something left in Preparo");
    for (const auto& e : fs::directory_iterator(pasta_estado())) {
      const std::string n = e.path().filename();
      if (n == apps::kArquivoDiario || n == apps::kArquivoDiarioRequisitos || n == "trava" ||
          n.find(".tmp") != std::string::npos)
        f.push_back("left in Estado: " + n);
    }
    if (fs::exists(base() / "Apps"))
      for (const auto& pasta : fs::directory_iterator(base() / "Apps")) {
        if (!pasta.is_directory()) continue;
        for (const auto& e : fs::directory_iterator(pasta.path()))
          if (e.path().filename().string().find(".tmp") != std::string::npos)
            f.push_back("left in the folder of " + pasta.path().filename().string() + ": " +
                        e.path().filename().string());
      }
    if (fs::exists(reg.raiz()))
      for (const auto& e : fs::directory_iterator(reg.raiz()))
        if (e.path().filename().string().find(".tmp") != std::string::npos)
          f.push_back("left in the registry folder: " + e.path().filename().string());
    return f;
  }

  // Every ProgID of the editor opens the version its record names; without a record there
  // is none, nor its Applications entry.
  void conferir_tipos(const operacao::Estado& estado, const plataforma::Registro& reg,
                      std::vector<std::string>& f) {
    const auto it = estado.instalados.find(kEditor);
    for (const auto& [chave, comando] : tipos_do_editor(reg)) {
      if (it == estado.instalados.end())
        f.push_back("editor: file type without a record: " + chave);
      else if (comando.find(versao(kEditor, it->second.versao).string()) == std::string::npos)
        f.push_back("editor: file type into another version: " + chave);
    }
    if (it == estado.instalados.end() &&
        reg.chave_existe(Colmeia::HKCU, "Software\\Classes\\Applications\\editor.exe"))
      f.push_back("editor: Applications entry without a record");
  }

  std::string entrada(const std::string& id) {
    return std::string(plataforma::chave::kDesinstalar) +
           apps::nome_no_registro(id, t.ambiente().marca).value_or("?");
  }

 private:
  std::vector<std::pair<std::string, fs::path>> lugares() {
    return {
        {"base", base()}, {"atalhos", t.ambiente().pasta_atalhos}, {"registro", registro().raiz()}};
  }

  fs::path instante_;
};

TEST_F(Interrupcao, PrimeiraInstalacao) {
  guardar_instante();
  EXPECT_GT(campanha("first install", 40, [&] { (void)servico().instalar(kEditor, {}); }), 0);
}

TEST_F(Interrupcao, AtualizacaoDeAppEDeComponente) {
  instalar_com(kEditor, {"direto"});
  instalar_com(kAssinador, {"direto"});
  Versoes v;
  v.editor = "1.1.0";
  v.assinador = "1.1.0";
  v.nome_editor = "Editor Novo";
  publicar(v);
  guardar_instante();
  EXPECT_GT(campanha("update", 30, [&] { (void)servico().atualizar(kEditor); }), 0);
  EXPECT_GT(campanha("component update", 20, [&] { (void)servico().atualizar(kAssinador); }), 0);
}

TEST_F(Interrupcao, Reparo) {
  instalar_com(kEditor, {"direto"});
  guardar_instante();
  EXPECT_GT(campanha("repair", 30, [&] { (void)servico().reparar(kEditor); }), 0);
}

TEST_F(Interrupcao, DesinstalacaoERemocaoDeTodos) {
  instalar_com(kEditor, {"direto"});
  instalar_com(kAssinador, {"requer:editor"});
  guardar_instante();
  EXPECT_GT(campanha("uninstall", 30, [&] { (void)servico().desinstalar(kEditor); }), 0);
  EXPECT_GT(campanha("remove all", 30, [&] { (void)servico().remover_todos(); }), 0);
}

// The replay of a killed install may itself be killed, at any of its steps, and the next
// one must still finish it: the new version's file types, its shortcut and Uninstall entry
// go with it. The install is killed once its file types are registered in part, and once at
// random.
TEST_F(Interrupcao, RetomadaInterrompidaDeInstalacao) {
  guardar_instante();
  auto instalar = [&] { (void)servico().instalar(kEditor, {}); };
  const long registrando = primeiro_passo_em_que(instalar, [&] { return tipo_na_versao("1.0.0"); });
  campanha_da_retomada("replay of a first install", {registrando}, 1, instalar);
}

// The same for an update whose new version adds a file type: the record stays on the old
// version, and so do its types.
TEST_F(Interrupcao, RetomadaInterrompidaDeAtualizacao) {
  instalar_com(kEditor, {"direto"});
  Versoes v;
  v.editor = "1.1.0";
  v.nome_editor = "Editor Novo";
  v.associacoes_editor =
      R"({"tipos":[{"extensoes":[".txt",".md"],"nome":"Texto"},{"extensoes":[".csv"],"nome":"Tabela"}]})";
  publicar(v);
  guardar_instante();
  auto atualizar = [&] { (void)servico().atualizar(kEditor); };
  // Killed once the new type's ProgID is there, the rest of the registration not yet.
  const long registrando = primeiro_passo_em_que(atualizar, [&] {
    return registro().chave_existe(Colmeia::HKCU, "Software\\Classes\\Lirno.Editor.csv");
  });
  campanha_da_retomada("replay of an update adding a file type", {registrando}, 0, atualizar);
}

// An install whose app requires a component: killed anywhere, the component it installed
// goes again unless the app's own state was saved, and no reason names an app that is not
// there; with the app's package bad, also when the roll-back itself is killed.
TEST_F(Interrupcao, InstalacaoComRequisito) {
  auto requer = [](teste::Json& cat) {
    cat["apps"][0]["requer"] = teste::Json::array({kAssinador});
  };
  publicar(Versoes{}, requer);
  guardar_instante();
  EXPECT_GT(campanha("install with a requirement", 30,
                     [&] { (void)servico().instalar(kEditor, {kAssinador}); }),
            0);
  voltar_ao_instante();
  publicar(Versoes{}, [&](teste::Json& cat) {
    requer(cat);
    cat["apps"][0]["plataformas"]["windows-x86_64"]["sha256"] = std::string(64, '0');
  });
  guardar_instante();
  EXPECT_GT(campanha("install with a requirement, bad package", 30,
                     [&] { (void)servico().instalar(kEditor, {kAssinador}); }),
            0);
  campanha_da_retomada("replay of an install with a requirement, bad package", {}, 4,
                       [&] { (void)servico().instalar(kEditor, {kAssinador}); });
}

// A journal the next operation cannot trust (one that names a file outside the app's own
// places, kept bytes that do not read, or no journal at all) is set aside whole: it neither
// removes nor rewrites anything.
TEST_F(Interrupcao, DiarioQueNaoSeConfiaEDeixadoDeLado) {
  instalar_com(kEditor, {"direto"});
  const fs::path alheio = base().parent_path() / "alheio.txt";
  teste::gravar(alheio, "do usuário");
  // A return or an install to a version the record does not hold: the replay would put the
  // named file back.
  auto diario = [&](const char* tipo, nlohmann::json arquivo) {
    return nlohmann::json{{"tipo", tipo},
                          {"id", kEditor},
                          {"versao", "9.9.9"},
                          {"sha256_executavel", "x"},
                          {"arquivos", nlohmann::json::array({arquivo})}}
        .dump();
  };
  const std::pair<const char*, std::string> casos[] = {
      {"outside file", diario("retorno", {{"caminho", alheio.string()}})},
      {"bytes that do not read",
       diario("instalacao",
              {{"caminho", apps::caminho_atual(t.ambiente(), kEditor).string()}, {"hex", "zz"}})},
      {"cut short", "{\"tipo\":"},
  };
  for (const auto& [nome, texto] : casos) {
    teste::gravar(apps::caminho_diario(t.ambiente()), texto);
    ASSERT_TRUE(servico().visao(false).ok()) << nome;
    EXPECT_EQ(teste::ler(alheio), "do usuário") << nome;
    EXPECT_EQ(conferir(), std::vector<std::string>{}) << nome;
  }
}

// A journal that names a version, a staging or a set-aside folder by a name this program
// never gives, or that would act through an app or shortcut folder that is a link, is set
// aside too; and no replay removes the record's previous version folder. Each journal is
// planted over an updated editor (1.1.0, previous 1.0.0).
TEST_F(Interrupcao, DiarioComNomesQueOProgramaNaoDaEDeixadoDeLado) {
  instalar_com(kEditor, {"direto"});
  Versoes v;
  v.editor = "1.1.0";
  publicar(v);
  ASSERT_TRUE(servico().atualizar(kEditor).ok());
  ASSERT_TRUE(servico().visao(false).ok());
  const operacao::Instalado registro = estado_no_disco().instalados.at(kEditor);
  ASSERT_TRUE(registro.anterior && registro.anterior->versao == "1.0.0");
  ASSERT_TRUE(fs::exists(versao(kEditor, "1.0.0")));
  guardar_instante();
  const teste::FotoDaInstalacao antes = foto_sem_falhas();

  // The user's folder that a link may lead to, holding files of the names a replay restores.
  const fs::path fora = base().parent_path() / "fora";
  const fs::path atual = apps::caminho_atual(t.ambiente(), kEditor);
  const fs::path atalho = t.ambiente().pasta_atalhos / (registro.nome + ".lnk");
  const fs::path alheio = preparo() / "do-usuario";
  const fs::path versoes = app(kEditor) / "versoes";
  auto diario = [&](const char* tipo, const std::string& versao, const std::string& sha,
                    nlohmann::json outros = nlohmann::json::object()) {
    outros["tipo"] = tipo;
    outros["id"] = kEditor;
    outros["versao"] = versao;
    outros["sha256_executavel"] = sha;
    return outros;
  };
  // A return that deletes the file, which it did not keep.
  auto apagar = [&](const fs::path& arquivo) {
    return diario(
        "retorno", "9.9.9", "x",
        {{"arquivos", nlohmann::json::array({nlohmann::json{{"caminho", arquivo.string()}}})}});
  };
  struct Caso {
    const char* nome;
    nlohmann::json diario;
    fs::path por_link = {};   // a folder that becomes a link to `fora` meanwhile
    bool requisitos = false;  // in the file of an install with requirements
  };
  // Requirements of an app that is not installed: the editor holds no reason naming it.
  const nlohmann::json requisitos = {
      {"tipo", "requisitos"}, {"id", "outro"}, {"remover", {kEditor}}, {"motivo", "requer:outro"}};
  const Caso casos[] = {
      {"version ..", diario("instalacao", "..", "x")},
      {"empty version", diario("instalacao", "", "x")},
      {"set-aside folder versoes/..", diario("reparo", "1.1.0", registro.sha256_executavel,
                                             {{"afastada", (versoes / "..").string()}})},
      {"staging folder of a foreign name",
       diario("instalacao", "9.9.9", "x", {{"preparo", alheio.string()}})},
      {"app folder through a link", apagar(atual), app(kEditor)},
      {"shortcut folder through a link", apagar(atalho), t.ambiente().pasta_atalhos},
      {"repair of the previous version",
       diario("reparo", "1.0.0", "x",
              {{"afastada", (versoes / apps::nome_afastado("1.0.0", 1, 0)).string()}})},
      {"removal taking a reason that does not name the app",
       {{"tipo", "remocao"}, {"id", kAssinador}, {"remover", {kAssinador}}, {"motivo", "direto"}}},
      {"requirements the editor was not installed for", requisitos, {}, true},
  };
  const fs::path guardada = base().parent_path() / "guardada";
  for (const Caso& c : casos) {
    voltar_ao_instante();
    for (const fs::path& p : {atual, atalho}) teste::gravar(fora / p.filename(), "do usuário");
    teste::gravar(alheio / "guardado.txt", "do usuário");
    if (!c.por_link.empty()) {
      fs::rename(c.por_link, guardada);
      fs::create_directory_symlink(fora, c.por_link);
    }
    const fs::path arquivo = c.requisitos ? apps::caminho_diario_requisitos(t.ambiente())
                                          : apps::caminho_diario(t.ambiente());
    teste::gravar(arquivo, c.diario.dump());
    ASSERT_TRUE(servico().visao(false).ok()) << c.nome;
    EXPECT_FALSE(fs::exists(arquivo)) << c.nome;
    if (!c.por_link.empty()) {
      // Back in place; the next view registers again what it could not read meanwhile.
      fs::remove(c.por_link);
      fs::rename(guardada, c.por_link);
      ASSERT_TRUE(servico().visao(false).ok()) << c.nome;
    }
    for (const fs::path& p : {atual, atalho})
      EXPECT_EQ(teste::ler(fora / p.filename()), "do usuário") << c.nome;
    EXPECT_EQ(teste::ler(alheio / "guardado.txt"), "do usuário") << c.nome;
    fs::remove_all(alheio);
    const teste::FotoDaInstalacao depois = foto_sem_falhas();
    EXPECT_EQ(depois, antes) << c.nome << ":\n" << teste::diferencas(antes, depois);
    EXPECT_EQ(conferir(), std::vector<std::string>{}) << c.nome;
  }
}

// Whatever stands at the journal's name and cannot be read as one is moved aside under a
// new name beside it, the move noted in the failure log: left in place, it would fail every
// later install and uninstall. What a link there leads to is never touched.
TEST_F(Interrupcao, OQueNaoSeLeComoDiarioEAfastado) {
  const fs::path caminho = apps::caminho_diario(t.ambiente());
  const fs::path alheio = base().parent_path() / "alheio.txt";
  teste::gravar(alheio, "do usuário");
  const std::uintmax_t grande = plataforma::kTetoDeLeituraPadrao + 1;
  struct Caso {
    const char* nome;
    std::function<void()> plantar;
    std::function<bool(const fs::path&)> o_mesmo;  // the thing, under its new name
  };
  const Caso casos[] = {
      {"folder with a file", [&] { teste::gravar(caminho / "dentro.txt", "x"); },
       [](const fs::path& p) { return teste::ler(p / "dentro.txt") == "x"; }},
      {"FIFO", [&] { ASSERT_EQ(::mkfifo(caminho.c_str(), 0600), 0); },
       [](const fs::path& p) { return fs::is_fifo(fs::symlink_status(p)); }},
      {"link to an outside file", [&] { fs::create_symlink(alheio, caminho); },
       [&](const fs::path& p) { return fs::is_symlink(p) && fs::read_symlink(p) == alheio; }},
      {"file over the read limit",
       [&] {
         teste::gravar(caminho, "{");
         fs::resize_file(caminho, grande);
       },
       [&](const fs::path& p) { return fs::file_size(p) == grande; }},
  };
  // The names beside the journal's that begin with it.
  auto afastados = [&] {
    std::set<std::string> nomes;
    for (const auto& e : fs::directory_iterator(pasta_estado()))
      if (const std::string n = e.path().filename();
          n.starts_with(apps::kArquivoDiario) && n != apps::kArquivoDiario)
        nomes.insert(n);
    return nomes;
  };
  for (const Caso& c : casos) {
    const std::set<std::string> antes = afastados();
    c.plantar();
    ASSERT_TRUE(servico().visao(false).ok()) << c.nome;
    EXPECT_FALSE(fs::exists(fs::symlink_status(caminho))) << c.nome;
    std::vector<std::string> novos;
    for (const std::string& n : afastados())
      if (!antes.contains(n)) novos.push_back(n);
    EXPECT_EQ(novos.size(), 1u) << c.nome;
    if (novos.size() == 1) {
      EXPECT_TRUE(c.o_mesmo(pasta_estado() / novos[0])) << c.nome;
      EXPECT_NE(t.ler_estado("erros.txt").find(novos[0]), std::string::npos) << c.nome;
    }
    EXPECT_EQ(teste::ler(alheio), "do usuário") << c.nome;
    EXPECT_EQ(resposta(servico().instalar(kEditor, {})), "ok") << c.nome;
    EXPECT_EQ(resposta(servico().desinstalar(kEditor)), "ok") << c.nome;
    fs::remove_all(caminho);  // what a failed case left, so that the next starts clean
  }
}

// In every folder whole files are written to, the temporaries of ended processes go and a
// live process's stay; an app folder that is a link is not looked into.
TEST_F(Interrupcao, TemporariosDeProcessosMortosSaemNaProximaOperacao) {
  const pid_t morto = teste::em_processo_filho([] { return 0; });
  ASSERT_EQ(teste::esperar_filho(morto), 0);
  const std::string marca = "-1-00112233aabbccdd";
  // The temporary name a writer of `pid` uses for `alvo`.
  auto temporario = [&](const fs::path& alvo, pid_t pid) {
    return alvo.parent_path() / (alvo.stem().string() + ".tmp" + std::to_string(pid) + marca);
  };
  const fs::path alvos[] = {
      pasta_estado() / "estado.json",
      registro().raiz() / "HKCU.json",
      apps::caminho_atual(t.ambiente(), kEditor),
      apps::caminho_manifesto_nm(t.ambiente(), kAssinador),
      t.ambiente().pasta_atalhos / "Editor.lnk",
  };
  std::vector<fs::path> mortos;
  std::vector<fs::path> vivos;
  for (const fs::path& alvo : alvos) {
    mortos.push_back(temporario(alvo, morto));
    vivos.push_back(temporario(alvo, ::getppid()));
  }
  const fs::path fora = base().parent_path() / "fora";
  const fs::path alheio = temporario(fora / "atual.json", morto);
  const fs::path app_por_link = base() / "Apps" / "outro";
  fs::create_directories(fora);
  fs::create_directory_symlink(fora, app_por_link);
  for (const auto& lista : {mortos, vivos, {alheio}})
    for (const fs::path& p : lista) teste::gravar(p, "{");
  ASSERT_TRUE(servico().visao(false).ok());
  for (const fs::path& p : mortos) EXPECT_FALSE(fs::exists(p)) << p;
  for (const fs::path& p : vivos) EXPECT_TRUE(fs::exists(p)) << p;
  EXPECT_TRUE(fs::exists(alheio));
}

}  // namespace
}  // namespace lirno::servico::teste_operacoes
