// The main thread's FIFO queue over one idle source of the main context. One source per
// burst of work, not one per item, keeps the order ours rather than the scheduler's.
#include "src/janelas/fila.hpp"

#include <utility>

namespace lirno::janelas {

namespace {
// Items run per dispatch before the loop gets a turn for input and drawing.
constexpr int kLote = 64;
}  // namespace

FilaPrincipal::FilaPrincipal(GMainContext* contexto)
    : contexto_(contexto ? g_main_context_ref(contexto)
                         : g_main_context_ref(g_main_context_default())) {}

FilaPrincipal::~FilaPrincipal() {
  fechar();
  g_main_context_unref(contexto_);
}

bool FilaPrincipal::postar(std::function<void()> trabalho) {
  std::lock_guard trava(mutex_);
  if (fechada_) return false;
  itens_.push_back(std::move(trabalho));
  if (fonte_ == 0) {
    GSource* fonte = g_idle_source_new();
    g_source_set_priority(fonte, G_PRIORITY_DEFAULT);
    g_source_set_callback(fonte, &FilaPrincipal::drenar, this, nullptr);
    fonte_ = g_source_attach(fonte, contexto_);
    g_source_unref(fonte);
  }
  return true;
}

void FilaPrincipal::fechar() {
  std::deque<std::function<void()>> descartados;
  {
    std::lock_guard trava(mutex_);
    fechada_ = true;
    descartados.swap(itens_);
    if (fonte_ != 0) {
      if (GSource* f = g_main_context_find_source_by_id(contexto_, fonte_)) g_source_destroy(f);
      fonte_ = 0;
    }
  }
}

gboolean FilaPrincipal::drenar(gpointer eu) {
  auto* fila = static_cast<FilaPrincipal*>(eu);
  for (int i = 0; i < kLote; ++i) {
    std::function<void()> trabalho;
    {
      std::lock_guard trava(fila->mutex_);
      if (fila->itens_.empty()) {
        fila->fonte_ = 0;
        return G_SOURCE_REMOVE;
      }
      trabalho = std::move(fila->itens_.front());
      fila->itens_.pop_front();
    }
    trabalho();
  }
  return G_SOURCE_CONTINUE;
}

}  // namespace lirno::janelas
