// Bringing installations made by an older launcher up to date: the apps' shortcuts, their
// Uninstall entries and file associations in the form this launcher writes them. Every
// operation runs them right after its catalog is loaded; the first two run until they have
// succeeded once for every installed app (the state's version counters), the third always.
#pragma once

namespace lirno::operacao {
struct ContextoOperacao;
}

namespace lirno::apps {

// While Estado.atalhos_versao is at most 1 and there is a catalog: under the operation
// lock, writes again the shortcut of every installed app that opens and whose catalog entry
// asks for one; once none failed, the counter becomes 2 and the state is saved.
void migrar_atalhos(operacao::ContextoOperacao& ctx);
// While Estado.registros_versao is at most 1: under the operation lock, writes again every
// installed app's Uninstall entry and brings its file associations up to date; once no
// entry failed, the counter becomes 2 and the state is saved.
void migrar_registros(operacao::ContextoOperacao& ctx);
// Under the operation lock, brings every installed app's file associations up to date.
void migrar_associacoes(operacao::ContextoOperacao& ctx);

// The three, in order, then the removal of staging folders left by ended processes (under
// the lock too). A lock held elsewhere past its waiting time skips what is left of them
// for this call: the next operation tries again. Never fails.
void executar_migracoes(operacao::ContextoOperacao& ctx);

// After a launcher swap: the shortcuts, then the Uninstall entries and associations, all
// written anew by this launcher whatever the counters said.
void reescrever_integracoes(operacao::ContextoOperacao& ctx);

}  // namespace lirno::apps
