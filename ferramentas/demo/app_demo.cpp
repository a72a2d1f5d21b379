// The demo's app: one program for every app of the demo catalog. It reads its name and
// version from the file beside it and shows them in a window; the process runs while the
// window is open, so that the launcher sees the app in use. With LIRNO_DEMO_ABERTOS set
// (the demo's test) it only notes that it ran, in that file, and ends.
#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "ferramentas/demo/arquivos_demo.hpp"
#include "plataforma/executavel.hpp"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
  const fs::path& caminho = lirno::plataforma::caminho_do_executavel();
  if (caminho.empty()) return 1;
  std::ifstream arquivo(caminho.parent_path() / lirno::demo::kArquivoIdentidade);
  std::string id, nome, versao;
  if (!std::getline(arquivo, id) || !std::getline(arquivo, nome) ||
      !std::getline(arquivo, versao)) {
    std::fprintf(stderr, "app de demonstração: %s ausente ou incompleto\n",
                 lirno::demo::kArquivoIdentidade);
    return 1;
  }

  if (const char* abertos = std::getenv("LIRNO_DEMO_ABERTOS"); abertos && *abertos) {
    std::ofstream(abertos, std::ios::app) << id << ' ' << versao << '\n';
    return 0;
  }

  if (!gtk_init_check(&argc, &argv)) {
    std::fprintf(stderr, "%s: sem tela para abrir a janela\n", nome.c_str());
    return 1;
  }
  const std::string titulo = nome + " " + versao;
  GtkWidget* janela = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(janela), titulo.c_str());
  gtk_window_set_default_size(GTK_WINDOW(janela), 420, 160);
  const std::string texto = titulo + "\naberto pelo Lirno Launcher.\n\n" +
                            "Enquanto esta janela estiver aberta, o app está em uso.";
  GtkWidget* rotulo = gtk_label_new(texto.c_str());
  gtk_label_set_justify(GTK_LABEL(rotulo), GTK_JUSTIFY_CENTER);
  gtk_container_add(GTK_CONTAINER(janela), rotulo);
  g_signal_connect(janela, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  gtk_widget_show_all(janela);
  gtk_main();
  return 0;
}
