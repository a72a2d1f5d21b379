// Page-test support for the catalog page: the view fixtures that the C++ writer's tests read
// too (tests/dados/visoes), the answers every start-up needs, one browser per test file, and
// readers of what the page drew.
import { readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { usarPaginas } from './apoio.mjs';

const aqui = dirname(fileURLToPath(import.meta.url));
const VISOES = join(aqui, '..', 'dados', 'visoes');

export const lerVisao = (nome) => JSON.parse(readFileSync(join(VISOES, nome), 'utf8'));
export const CATALOGO = lerVisao('catalogo.json');

// The catalog view with some keys changed, and rows changed by id ({id: {key: value}}).
export function visao(mudancas = {}, linhas = {}) {
  const v = structuredClone(CATALOGO);
  Object.assign(v, structuredClone(mudancas));
  for (const l of v.linhas) Object.assign(l, linhas[l.id] || {});
  return v;
}

export const MODO = { modo: 'normal', so: 'windows', versao: '1.0.0', pasta: '', menu: 'Lirno', tela: null };

// What the page asks at start, answered at once; `v` is every view answer.
export function inicio(v = CATALOGO, outras = {}) {
  return { modo_janela: MODO, primeiro_uso_bandeja: false, entrada_pendente: null, visao: v,
    atualizar_bandeja: null, ...outras };
}

// One server and one browser for the test file; comPagina(opcoes, corpo) opens the catalog
// page, runs the test's body, and fails on anything the page did wrong.
export function usarCatalogo() {
  // The first view is drawn before the test starts, unless the test holds the answers.
  const { comPagina } = usarPaginas(async (p, o) => {
    if (!o.esperar && o.desenhada !== false) await p.page.waitForSelector('#pe-txt:not(:empty)');
  });
  return (opcoes, corpo) => {
    const o = { respostas: inicio(), ...opcoes };
    return comPagina(o.pagina || '/index.html', o, corpo);
  };
}

// ---- driving the bridge ----

export const responder = (page, nome, valor) => page.evaluate(([n, v]) => {
  window.__LIRNO_TESTE__.respostas[n] = v;
}, [nome, valor]);

// Lets the page's promise chains and zero-delay timers run: one task later (a message, which
// the page clock does not stop), and one timer turn when the page clock runs.
export const tique = (page) => page.evaluate(() => new Promise((r) => {
  const canal = new MessageChannel();
  canal.port1.onmessage = () => r();
  canal.port2.postMessage(0);
}));

// Answers the waiting calls of `nome` (all when absent) with what the test gave.
export async function liberar(page, nome) {
  const n = await page.evaluate((x) => window.__LIRNO_TESTE__.liberar(x === null ? undefined : x), nome ?? null);
  await tique(page);
  return n;
}

export const chamadas = (page, nome) => page.evaluate((n) =>
  window.__LIRNO_TESTE__.chamadas.filter((c) => !n || c.nome === n).map((c) => (n ? c.args : c.nome)), nome);

export const esquecerChamadas = (page) => page.evaluate(() => { window.__LIRNO_TESTE__.chamadas.length = 0; });

export async function emitir(page, nome, payload) {
  await page.evaluate(([n, p]) => window.__LIRNO_TESTE__.emitir(n, p), [nome, payload]);
  await tique(page);
}

// Replaces the page's view the way a check of the tray does ("catalogo-verificado": the
// list and the open details are redrawn).
export async function trocarVisao(page, v) {
  await responder(page, 'visao', v);
  await emitir(page, 'catalogo-verificado', null);
}

// An answer that waits until the test settles it: window.__adiadas[nome].resolver(v) or
// .rejeitar(e).
export const adiar = (page, nome) => page.evaluate((n) => {
  window.__adiadas = window.__adiadas || {};
  window.__LIRNO_TESTE__.respostas[n] = () => new Promise((resolver, rejeitar) => {
    window.__adiadas[n] = { resolver, rejeitar };
  });
}, nome);

export async function soltar(page, nome, valor, erro) {
  await page.evaluate(([n, v, e]) => {
    const a = window.__adiadas[n];
    if (e) a.rejeitar(v);
    else a.resolver(v);
  }, [nome, valor, !!erro]);
  await tique(page);
}

// ---- reading the page ----

export const toast = (page) => page.evaluate(() => {
  const t = document.querySelector('.ln-toast');
  if (!t || t.hidden) return null;
  return { texto: t.querySelector('.ln-toast-t').textContent, erro: t.classList.contains('ln-bad') };
});

export const dialogos = (page) => page.evaluate(() => Array.from(document.querySelectorAll('.ln-scrim'))
  .map((s) => s.querySelector('.ln-dlg-hd h2').textContent));

export const botoesDoDialogo = (page) => page.evaluate(() => {
  const s = Array.from(document.querySelectorAll('.ln-scrim')).pop();
  return s ? Array.from(s.querySelectorAll('.ln-dlg-ft button')).map((b) => b.textContent) : [];
});

export const clicarNoDialogo = (page, rotulo) =>
  page.locator('.ln-scrim').last().locator(`.ln-dlg-ft button:text-is("${rotulo}")`).click();

// One row as drawn in the grid (card) or the table (row): pill, primary button, version line.
export const linhaDesenhada = (page, id) => page.evaluate((i) => {
  const r = document.querySelector(`#corpo [data-id="${i}"]`);
  if (!r) return null;
  const pill = r.querySelector('.ln-pill');
  const b = r.querySelector('.primario');
  return {
    pill: pill.textContent,
    tom: Array.from(pill.classList).find((c) => c !== 'ln-pill') || '',
    primario: b.textContent,
    ativo: !b.disabled && b.getAttribute('aria-disabled') !== 'true',
    ocupado: b.classList.contains('ln-busy') && b.getAttribute('aria-busy') === 'true',
    dica: b.title,
    versao: r.querySelector('.ver').textContent,
  };
}, id);

export const idsDesenhados = (page) => page.evaluate(() =>
  Array.from(document.querySelectorAll('#corpo [data-id]')).map((e) => e.dataset.id));

// The "…" menu of a row: each item's text, whether it is disabled, and its tooltip.
export async function menuDe(page, nome) {
  await page.click(`#corpo [aria-label="Mais opções de ${nome}"]`);
  const itens = await page.evaluate(() => Array.from(document.querySelectorAll('.ln-menu.ln-acoes [role="menu"] > *'))
    .map((e) => (e.tagName === 'HR' ? '---' : [e.textContent, e.getAttribute('aria-disabled') === 'true', e.title])));
  await page.keyboard.press('Escape');
  return itens;
}
