// ln-captura: writes what the X display shows (the whole root window) to a PNG file, to
// look at the launcher's windows under Xvfb.
#include <gtk/gtk.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "uso: ln-captura ARQUIVO.png\n");
    return 2;
  }
  if (!gtk_init_check(nullptr, nullptr)) {
    std::fprintf(stderr, "ln-captura: sem tela\n");
    return 1;
  }
  GdkWindow* raiz = gdk_get_default_root_window();
  GdkPixbuf* imagem = gdk_pixbuf_get_from_window(raiz, 0, 0, gdk_window_get_width(raiz),
                                                 gdk_window_get_height(raiz));
  if (imagem == nullptr || !gdk_pixbuf_save(imagem, argv[1], "png", nullptr, nullptr)) {
    std::fprintf(stderr, "ln-captura: a imagem não foi gravada\n");
    return 1;
  }
  g_object_unref(imagem);
  return 0;
}
