// Page-test support for the kit test page: one server and one browser per test file, and
// the helpers the kit's tests share.
import assert from 'node:assert/strict';
import { after, before } from 'node:test';
import { abrirNavegador, criarPaginas, iniciarServidor } from './apoio.mjs';

// Starts the server and the browser for this file; comKit opens the kit page, runs the test's
// body, then fails on anything the page did wrong.
export function usarPaginaDoKit() {
  let servidor;
  let nav;
  let abrir;
  before(async () => {
    servidor = await iniciarServidor();
    nav = await abrirNavegador();
    abrir = criarPaginas(nav.navegador, servidor);
  });
  after(async () => {
    await nav.fechar();
    await servidor.fechar();
  });
  return async function comKit(opcoes, corpo) {
    const p = await abrir('/_teste/kit.html', opcoes);
    try {
      await corpo(p.page, p);
      assert.deepEqual(await p.falhas(), []);
    } finally {
      await p.fechar();
    }
  };
}

export const eventos = (page) => page.evaluate(() => window.kit.eventos.splice(0));
export const focado = (page) => page.evaluate(() => {
  const a = document.activeElement;
  return a.id || a.getAttribute('aria-label') || a.textContent.trim();
});
export const dialogos = (page) => page.locator('.ln-scrim').count();
export const acao = (page, rotulo) => page.click(`.ln-scrim:last-child .ln-dlg-ft button:text-is("${rotulo}")`);
