// bench_partida: the launcher's start, from process start to the catalog page's first view
// painted (the page reports it as a performance mark, through the real command layer's
// "visao"), and the resident memory of the idle launcher (its web processes included) 10 s
// later, against a bare WebKitGTK window of our own (bench/janela_nua.cpp, timed to its
// first painted pixel at the screen's centre) in the same run, under an Xvfb that it starts
// itself. Goals: at most 1.5 times the time and 1.2 times the memory. The launcher runs as
// the real program with the probe of the shell tests, which reads the page's mark.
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
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "src/ativos/tabela.hpp"
#include "tests/apoio/tela_virtual.hpp"
#include "tests/apoio/temporario.hpp"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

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
};

void esperar_tela_vazia() {
  while (centro_pintado()) std::this_thread::sleep_for(5ms);
}

void medir_memoria(lirno::teste::ProcessoAuxiliar& p, Medida& m) {
  std::this_thread::sleep_for(10s);
  m.kb = memoria_kb(p.pid());
  p.parar();
}

Medida medir_janela_nua(const std::vector<std::string>& programa) {
  Medida m;
  esperar_tela_vazia();
  lirno::teste::ProcessoAuxiliar p;
  const auto inicio = std::chrono::steady_clock::now();
  if (!p.iniciar(programa)) return m;
  while (!centro_pintado() && std::chrono::steady_clock::now() - inicio < 60s)
    std::this_thread::sleep_for(2ms);
  m.segundos = std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();
  medir_memoria(p, m);
  return m;
}

// The probe writes "desenhada <ms since 1970>" when the page's mark comes; the page's clock
// is the system's, so the start is taken on the same clock.
Medida medir_launcher(const fs::path& programa) {
  Medida m;
  esperar_tela_vazia();
  int cano[2];
  if (::pipe2(cano, O_CLOEXEC) != 0) return m;
  const int escrita = ::dup(cano[1]);
  ::close(cano[1]);
  ::fcntl(cano[0], F_SETFL, O_NONBLOCK);
  lirno::teste::ProcessoAuxiliar p;
  const auto inicio = std::chrono::system_clock::now();
  const bool iniciado = p.iniciar({programa.string()}, escrita);
  ::close(escrita);
  if (iniciado) {
    const std::string linha = lirno::teste::ler_linha(cano[0], 60s);
    if (linha.rfind("desenhada ", 0) == 0) {
      const std::chrono::system_clock::time_point fim{
          std::chrono::milliseconds(std::stoll(linha.substr(std::string("desenhada ").size())))};
      m.segundos = std::chrono::duration<double>(fim - inicio).count();
    } else {
      std::fprintf(stderr, "bench_partida: the page reported no view (%s)\n", linha.c_str());
    }
    medir_memoria(p, m);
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

  const fs::path instalado = pasta / "local" / "Lirno Launcher" / "lnlauncher-app.exe";
  fs::create_directories(instalado.parent_path());
  fs::copy_file(LIRNO_SONDA_SHELL, instalado);
  const auto pagina = lirno::ativos::arquivos_ui().obter("/index.html");
  const std::string tamanho = std::to_string(pagina ? pagina->size() : 0);

  std::vector<Medida> launcher, nua;
  for (int i = 0; i < rodadas; ++i) {
    launcher.push_back(medir_launcher(instalado));
    nua.push_back(medir_janela_nua({LIRNO_JANELA_NUA, tamanho}));
  }
  auto mediana = [](std::vector<Medida> v, auto campo) {
    std::sort(v.begin(), v.end(),
              [&](const Medida& a, const Medida& b) { return campo(a) < campo(b); });
    return campo(v[v.size() / 2]);
  };
  auto tempo = [](const Medida& m) { return m.segundos; };
  auto memoria = [](const Medida& m) { return static_cast<double>(m.kb); };
  const double tl = mediana(launcher, tempo), tn = mediana(nua, tempo);
  const double ml = mediana(launcher, memoria), mn = mediana(nua, memoria);
  std::printf(
      "start to first view drawn: launcher %.3f s, bare window %.3f s, ratio %.2f (goal <= 1.5)\n",
      tl, tn, tl / tn);
  std::printf(
      "idle resident memory:  launcher %.0f KiB, bare window %.0f KiB, ratio %.2f (goal <= 1.2)\n",
      ml, mn, ml / mn);
  return 0;
}
