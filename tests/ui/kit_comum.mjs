// Page-test support for the kit test page: one server and one browser per test file, and
// the helpers the kit's tests share.
import { usarPaginas } from './apoio.mjs';

// Starts the server and the browser for this file; comKit opens the kit page (usarPaginas).
export function usarPaginaDoKit() {
  const { comPagina } = usarPaginas();
  return (opcoes, corpo) => comPagina('/_teste/kit.html', opcoes, corpo);
}

export const eventos = (page) => page.evaluate(() => window.kit.eventos.splice(0));
export const focado = (page) => page.evaluate(() => {
  const a = document.activeElement;
  return a.id || a.getAttribute('aria-label') || a.textContent.trim();
});
export const dialogos = (page) => page.locator('.ln-scrim').count();
export const acao = (page, rotulo) => page.click(`.ln-scrim:last-child .ln-dlg-ft button:text-is("${rotulo}")`);
