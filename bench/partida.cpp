// bench_partida: the launcher's start, from process start to the catalog page's first view
// painted, and the resident memory of the idle launcher (its web processes included) 10 s
// later, against a bare WebKitGTK window of our own (bench/janela_nua.cpp) in the same run,
// under an Xvfb that it starts itself. Both sides are timed to the same event by the same
// kind of observer: their page marks its first painted view two animation frames after
// drawing its content, and a probe in the process reads that mark. The launcher is the demo
// launcher (the real program with the shell tests' probe, built with the demo host's keys)
// against the demo host, so its page draws a real signed catalog of a few apps. The two
// run in every round in alternating order, the ratios are taken per round, and the median,
// least and greatest are printed, with the shared objects each process had mapped when its
// page was drawn. Goals: at most 1.5 times the time and 1.2 times the memory.
//   bench_partida [RODADAS]
#include <fcntl.h>
#include <gtk/gtk.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/apoio_bench.hpp"
#include "src/ativos/tabela.hpp"
#include "tests/apoio/host_demo.hpp"
#include "tests/apoio/tela_virtual.hpp"
#include "tests/apoio/temporario.hpp"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using lirno::bench::mediana;
using lirno::bench::resumo_razoes;

namespace {

bool centro_pintado() {
  GdkWindow* raiz = gdk_get_default_root_window();
  const int w = gdk_window_get_width(raiz), h = gdk_window_get_height(raiz);
  GdkPixbuf* p = gdk_pixbuf_get_from_window(raiz, w / 2, h / 2, 1, 1);
  if (p == nullptr) return false;
  const guchar* c = gdk_pixbuf_get_pixels(p);
  const bool pintado = c[0] != 0 || c[1] != 0 || c[2] != 0;
  g_object_unref(p);
  return pintado;
}

// Resident kilobytes of the process and all its descendants.
long memoria_kb(pid_t raiz) {
  std::map<pid_t, pid_t> pai;
  std::map<pid_t, long> rss;
  for (const auto& e : fs::directory_iterator("/proc")) {
    const std::string nome = e.path().filename();
    if (nome.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream f(e.path() / "status");
    std::string linha;
    pid_t pid = std::stoi(nome), ppid = 0;
    long kb = 0;
    while (std::getline(f, linha)) {
      if (linha.rfind("PPid:", 0) == 0) ppid = std::stoi(linha.substr(5));
      if (linha.rfind("VmRSS:", 0) == 0) kb = std::stol(linha.substr(6));
    }
    pai[pid] = ppid;
    rss[pid] = kb;
  }
  long total = 0;
  for (const auto& [pid, kb] : rss) {
    for (pid_t p = pid; p > 1; p = pai.count(p) ? pai[p] : 0) {
      if (p == raiz) {
        total += kb;
        break;
      }
    }
  }
  return total;
}

struct Medida {
  double segundos = 0;
  long kb = 0;
  int objetos = 0;  // shared objects mapped when the page was drawn
};

void esperar_tela_vazia() {
  while (centro_pintado()) std::this_thread::sleep_for(5ms);
}

// The distinct shared objects a process has mapped.
int objetos_compartilhados(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/maps");
  std::set<std::string> nomes;
  std::string linha;
  while (std::getline(f, linha)) {
    const std::size_t barra = linha.find('/');
    if (barra != std::string::npos && linha.find(".so", barra) != std::string::npos)
      nomes.insert(linha.substr(barra));
  }
  return static_cast<int>(nomes.size());
}

// Starts the program, which writes "desenhada <ms since 1970>" once its page marked its first
// painted view (the page's clock is the system's, so the start is taken on the same clock),
// then measures its memory 10 s later and stops it.
Medida medir(const std::vector<std::string>& programa) {
  Medida m;
  esperar_tela_vazia();
  int cano[2];
  if (::pipe2(cano, O_CLOEXEC) != 0) return m;
  const int escrita = ::dup(cano[1]);
  ::close(cano[1]);
  ::fcntl(cano[0], F_SETFL, O_NONBLOCK);
  lirno::teste::ProcessoAuxiliar p;
  const auto inicio = std::chrono::system_clock::now();
  const bool iniciado = p.iniciar(programa, escrita);
  ::close(escrita);
  if (iniciado) {
    const std::string linha = lirno::teste::ler_linha(cano[0], 60s);
    if (linha.rfind("desenhada ", 0) == 0) {
      const std::chrono::system_clock::time_point fim{
          std::chrono::milliseconds(std::stoll(linha.substr(std::string("desenhada ").size())))};
      m.segundos = std::chrono::duration<double>(fim - inicio).count();
      m.objetos = objetos_compartilhados(p.pid());
    } else {
      std::fprintf(stderr, "bench_partida: %s reported no view (%s)\n", programa[0].c_str(),
                   linha.c_str());
    }
    std::this_thread::sleep_for(10s);
    m.kb = memoria_kb(p.pid());
    p.parar();
  }
  ::close(cano[0]);
  return m;
}

}  // namespace

int main(int argc, char** argv) {
  const int rodadas = argc > 1 ? std::atoi(argv[1]) : 3;
  lirno::teste::PastaTemporaria pasta;
  const fs::path run = pasta / "run";
  fs::create_directories(run);
  fs::permissions(run, fs::perms::owner_all);
  for (auto [k, v] : std::map<std::string, fs::path>{{"HOME", pasta / "casa"},
                                                     {"XDG_RUNTIME_DIR", run},
                                                     {"LOCALAPPDATA", pasta / "local"},
                                                     {"APPDATA", pasta / "roaming"},
                                                     {"USERPROFILE", pasta / "casa"},
                                                     {"LIRNO_REGISTRO", pasta / "registro"}})
    ::setenv(k.c_str(), v.c_str(), 1);
  ::setenv("NO_AT_BRIDGE", "1", 1);
  ::setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", 1);
  ::setenv("LIRNO_SONDA", "partida", 1);
  lirno::teste::TelaVirtual tela;
  if (!tela.iniciar()) {
    std::fprintf(stderr, "bench_partida: Xvfb did not start\n");
    return 1;
  }
  ::setenv("DISPLAY", tela.nome().c_str(), 1);
  // A session bus of the run's own from the start: without one, whichever program makes the
  // first web view pays for starting a bus, always the launcher's first round.
  const std::string barramento = tela.iniciar_barramento(run);
  if (barramento.empty()) {
    std::fprintf(stderr, "bench_partida: dbus-daemon did not start\n");
    return 1;
  }
  ::setenv("DBUS_SESSION_BUS_ADDRESS", barramento.c_str(), 1);
  if (!gtk_init_check(nullptr, nullptr)) return 1;

  // The demo host, from a copy of the build's demo folder (it publishes into it), on the port
  // the launcher's probe is given.
  lirno::teste::HostDemo host(LIRNO_DEMO, LIRNO_DEMO_PASTA, pasta / "demo");
  if (!host.iniciar(false)) {
    std::fprintf(stderr, "bench_partida: the demo host did not start\n");
    return 1;
  }
  ::setenv(lirno::teste::HostDemo::kVariavelPorta, std::to_string(host.porta()).c_str(), 1);

  const fs::path instalado = pasta / "local" / "Lirno Launcher" / "lnlauncher-app.exe";
  fs::create_directories(instalado.parent_path());
  fs::copy_file(LIRNO_SONDA_DEMO, instalado);
  const auto pagina = lirno::ativos::arquivos_ui().obter("/index.html");
  const std::string tamanho = std::to_string(pagina ? pagina->size() : 0);

  std::vector<double> tl, tn, ml, mn, ol, on, razao_t, razao_m;
  // One unmeasured round first: the page cache, fontconfig's cache and the profile warm.
  for (int i = -1; i < rodadas; ++i) {
    Medida l, n;
    if (i % 2 == 0) {
      l = medir({instalado.string()});
      n = medir({LIRNO_JANELA_NUA, tamanho});
    } else {
      n = medir({LIRNO_JANELA_NUA, tamanho});
      l = medir({instalado.string()});
    }
    if (l.segundos <= 0 || n.segundos <= 0) return 1;
    std::printf(
        "round %d: launcher %.3f s, %ld KiB, %d shared objects; bare window %.3f s, %ld KiB, %d "
        "shared objects\n",
        i + 1, l.segundos, l.kb, l.objetos, n.segundos, n.kb, n.objetos);
    std::fflush(stdout);
    if (i < 0) continue;
    tl.push_back(l.segundos);
    tn.push_back(n.segundos);
    ml.push_back(static_cast<double>(l.kb));
    mn.push_back(static_cast<double>(n.kb));
    ol.push_back(l.objetos);
    on.push_back(n.objetos);
    razao_t.push_back(l.segundos / n.segundos);
    razao_m.push_back(static_cast<double>(l.kb) / static_cast<double>(n.kb));
  }
  host.parar();
  std::printf(
      "start to first view drawn (page mark read by a probe, both sides): launcher %.3f s, bare "
      "window %.3f s; ratio %s (goal <= 1.5)\n",
      mediana(tl), mediana(tn), resumo_razoes(razao_t).c_str());
  std::printf(
      "idle resident memory: launcher %.0f KiB, bare window %.0f KiB; ratio %s (goal <= 1.2)\n",
      mediana(ml), mediana(mn), resumo_razoes(razao_m).c_str());
  std::printf("shared objects mapped when drawn: launcher %.0f, bare window %.0f\n", mediana(ol),
              mediana(on));
  return mediana(razao_t) <= 1.5 && mediana(razao_m) <= 1.2 ? 0 : 2;
}
