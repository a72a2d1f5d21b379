// What the window tests share: a display and a session bus of their own, started once per
// test program run, a temporary profile, and helpers that turn the main loop until a page
// has done something, or run a script in a page and read its JSON answer.
#pragma once

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "tests/apoio/tela_virtual.hpp"
#include "tests/apoio/temporario.hpp"

namespace lirno::teste {

class AmbienteGrafico : public ::testing::Environment {
 public:
  void SetUp() override {
    pasta_ = std::make_unique<PastaTemporaria>();
    runtime_ = pasta_->caminho() / "run";
    std::filesystem::create_directories(runtime_);
    std::filesystem::permissions(runtime_, std::filesystem::perms::owner_all);
    const auto p = pasta_->caminho();
    definir("HOME", (p / "casa").string());
    definir("XDG_DATA_HOME", (p / "dados").string());
    definir("XDG_CONFIG_HOME", (p / "config").string());
    definir("XDG_CACHE_HOME", (p / "cache").string());
    definir("XDG_RUNTIME_DIR", runtime_.string());
    definir("LOCALAPPDATA", (p / "local").string());
    definir("APPDATA", (p / "roaming").string());
    definir("USERPROFILE", (p / "casa").string());
    definir("LIRNO_REGISTRO", (p / "registro").string());
    definir("NO_AT_BRIDGE", "1");
    definir("WEBKIT_DISABLE_DMABUF_RENDERER", "1");
    // Tests run as root in a container, where WebKit's sandbox cannot be set up.
    definir("WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS", "1");
    definir("GDK_BACKEND", "x11");
    ::unsetenv("WAYLAND_DISPLAY");
    ASSERT_TRUE(tela_.iniciar()) << "Xvfb did not start";
    definir("DISPLAY", tela_.nome());
    const std::string barramento = tela_.iniciar_barramento(runtime_);
    ASSERT_FALSE(barramento.empty()) << "dbus-daemon did not start";
    definir("DBUS_SESSION_BUS_ADDRESS", barramento);
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
  }
  void TearDown() override {}  // the helpers end with the process

  const std::filesystem::path& runtime() const { return runtime_; }
  const std::filesystem::path& raiz() const { return pasta_->caminho(); }
  static AmbienteGrafico* instancia;

 private:
  static void definir(const char* nome, const std::string& valor) {
    ::setenv(nome, valor.c_str(), 1);
  }
  std::unique_ptr<PastaTemporaria> pasta_;
  std::filesystem::path runtime_;
  TelaVirtual tela_;
};

// Turns the main loop until the condition holds; false once the limit has passed.
inline bool girar_ate(const std::function<bool()>& condicao,
                      std::chrono::milliseconds limite = std::chrono::seconds(30)) {
  const auto fim = std::chrono::steady_clock::now() + limite;
  while (!condicao()) {
    if (std::chrono::steady_clock::now() > fim) return false;
    if (!g_main_context_iteration(nullptr, FALSE))
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// Runs `corpo` as the body of an async function in the page and answers its result as
// JSON text ("undefined" for no value; "!" followed by the message when it threw).
inline std::string js(WebKitWebView* vista, const std::string& corpo) {
  struct Estado {
    bool pronto = false;
    std::string resultado;
  } estado;
  webkit_web_view_call_async_javascript_function(
      vista, corpo.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
      +[](GObject* origem, GAsyncResult* r, gpointer dados) {
        auto* e = static_cast<Estado*>(dados);
        GError* erro = nullptr;
        JSCValue* v = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(origem),
                                                                            r, &erro);
        if (v == nullptr) {
          e->resultado = std::string("!") + (erro ? erro->message : "?");
          if (erro) g_error_free(erro);
        } else {
          if (jsc_value_is_undefined(v)) {
            e->resultado = "undefined";
          } else {
            char* json = jsc_value_to_json(v, 0);
            e->resultado = json ? json : "null";
            g_free(json);
          }
          g_object_unref(v);
        }
        e->pronto = true;
      },
      &estado);
  if (!girar_ate([&] { return estado.pronto; })) return "!timeout";
  return estado.resultado;
}

// Waits until the page at the view has finished loading.
inline bool esperar_pagina(WebKitWebView* vista) {
  return girar_ate([&] {
           const char* uri = webkit_web_view_get_uri(vista);
           return !webkit_web_view_is_loading(vista) && uri != nullptr &&
                  std::string(uri) != "about:blank";
         }) &&
         js(vista, "return document.readyState") == "\"complete\"";
}

// Writes what the display shows to build/testes_ui/<nome>.png, to be looked at, once the
// screen's centre (where every window of these tests sits) has been drawn.
inline void capturar_tela(const std::string& nome) {
  const auto pasta = std::filesystem::path(LIRNO_BINARIOS_TESTE) / "testes_ui";
  std::filesystem::create_directories(pasta);
  GdkWindow* raiz = gdk_get_default_root_window();
  const int w = gdk_window_get_width(raiz), h = gdk_window_get_height(raiz);
  GdkPixbuf* imagem = nullptr;
  girar_ate(
      [&] {
        if (imagem != nullptr) g_object_unref(imagem);
        imagem = gdk_pixbuf_get_from_window(raiz, 0, 0, w, h);
        if (imagem == nullptr) return false;
        const guchar* p = gdk_pixbuf_get_pixels(imagem) +
                          (h / 2) * gdk_pixbuf_get_rowstride(imagem) +
                          (w / 2) * gdk_pixbuf_get_n_channels(imagem);
        return p[0] != 0 || p[1] != 0 || p[2] != 0;
      },
      std::chrono::seconds(5));
  if (imagem == nullptr) return;
  gdk_pixbuf_save(imagem, (pasta / (nome + ".png")).c_str(), "png", nullptr, nullptr);
  g_object_unref(imagem);
}

}  // namespace lirno::teste
