// Page-test support: a server for the built frontend folder with the product's content
// security policy, Debian's chromium driven by playwright-core, the fake page bridge, and the
// watch on everything a page must never do (policy violations, page errors, console errors,
// missing files, refused bridge calls).
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { dirname, extname, join, normalize, sep } from 'node:path';
import { after, before } from 'node:test';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

const aqui = dirname(fileURLToPath(import.meta.url));
export const BUILD = process.env.LIRNO_BUILD || join(aqui, '..', '..', 'build');
export const PASTA_UI = join(BUILD, 'ui');
export const ARTEFATOS = join(BUILD, 'testes_ui');
const PASTA_TESTE = join(aqui, 'paginas');

// The program's own permission table, argument keys and policy.
export const PERMISSOES = JSON.parse(
  execFileSync(join(BUILD, 'ferramentas', 'ln-permissoes'), { encoding: 'utf8' }));

const TIPOS = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8', '.svg': 'image/svg+xml', '.png': 'image/png',
  '.woff2': 'font/woff2', '.txt': 'text/plain; charset=utf-8',
};

function simbolos() {
  const svg = readFileSync(join(PASTA_UI, 'vendor', 'lirno-ui', 'icones.svg'), 'utf8');
  return svg.slice(svg.indexOf('<defs>') + 6, svg.indexOf('</defs>')).trim();
}

// Serves the frontend folder at "/" and the test pages at "/_teste/"; a test page receives the
// icon sprite between its "ln-icones" markers, as a product page carries it.
export async function iniciarServidor() {
  const faltando = [];
  // Test addresses carry the bridge's answers, whole views among them: allow long ones.
  const servidor = createServer({ maxHeaderSize: 1 << 20 }, (req, res) => {
    const caminho = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    // The browser asks for an icon by itself; no page names one, so it is not a missing file.
    if (caminho === '/favicon.ico') {
      res.writeHead(204);
      res.end();
      return;
    }
    const teste = caminho.startsWith('/_teste/');
    const base = teste ? PASTA_TESTE : PASTA_UI;
    const relativo = normalize(teste ? caminho.slice('/_teste/'.length) : caminho.slice(1));
    const arquivo = join(base, relativo);
    if (relativo.startsWith('..') || !arquivo.startsWith(base + sep) || !existsSync(arquivo)) {
      faltando.push(caminho);
      res.writeHead(404, { 'Content-Security-Policy': PERMISSOES.politica });
      res.end();
      return;
    }
    let corpo = readFileSync(arquivo);
    if (teste && arquivo.endsWith('.html')) {
      corpo = corpo.toString('utf8').replace(
        /(<!-- ln-icones:inicio -->)[\s\S]*?(<!-- ln-icones:fim -->)/, `$1\n${simbolos()}\n$2`);
    }
    res.writeHead(200, {
      'Content-Type': TIPOS[extname(arquivo)] || 'application/octet-stream',
      'Content-Security-Policy': PERMISSOES.politica,
      'Cache-Control': 'no-store',
    });
    res.end(corpo);
  });
  await new Promise((r) => servidor.listen(0, '127.0.0.1', r));
  const { port } = servidor.address();
  return {
    origem: `http://127.0.0.1:${port}`,
    faltando,
    fechar: () => new Promise((r) => servidor.close(r)),
  };
}

// Debian's chromium, never a downloaded browser. playwright-core gives every launch a fresh
// temporary profile (--user-data-dir) of its own and removes it on close.
export async function abrirNavegador() {
  const navegador = await chromium.launch({
    executablePath: '/usr/bin/chromium',
    args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync'],
  });
  return { navegador, fechar: () => navegador.close() };
}

const PONTE = readFileSync(join(aqui, 'ponte_falsa.js'), 'utf8')
  .replace('__DADOS__', JSON.stringify(PERMISSOES));

// Each test's address carries a fresh number and the local storage to start from: the first
// load of that number empties the storage and seeds it; reloads keep what the page stored.
function semear() {
  const q = new URLSearchParams(location.search);
  const teste = q.get('__teste');
  if (!teste || sessionStorage.getItem('__teste') === teste) return;
  sessionStorage.setItem('__teste', teste);
  localStorage.clear();
  for (const [k, v] of Object.entries(JSON.parse(q.get('__armazem') || '{}'))) localStorage.setItem(k, v);
}

const INICIO_RELOGIO = new Date('2030-01-02T03:04:05Z').getTime();

// Opens pages for one test file. A browser page is reused from test to test (a new page costs
// a renderer process); a test that installs the page clock gets a page of its own. Options:
// janela ("principal" / "mini"), esquema ("light" / "dark"), movimento ("reduce"), relogio
// (install the page clock, stopped a minute after the given time or a fixed one), armazem (local storage to start from), tamanho, respostas
// (the bridge's answers from the first call on, JSON values) and esperar (unanswered calls wait
// for the test; see ponte_falsa.js).
export function criarPaginas(navegador, servidor) {
  let livre = null;
  let numero = 0;

  async function nova() {
    // Dates on the pages are local: every page runs in one fixed time zone, three hours behind
    // UTC, so that a time just after midnight UTC falls on the day before.
    const contexto = await navegador.newContext({ timezoneId: 'America/Sao_Paulo',
      permissions: ['clipboard-read', 'clipboard-write'] });
    const page = await contexto.newPage();
    // Generous: a loaded 2-core machine runs several browsers at once; a pass never waits it out.
    page.setDefaultTimeout(30000);
    const h = { contexto, page, problemas: [] };
    page.on('pageerror', (e) => h.problemas.push('page error: ' + e.message));
    page.on('console', (m) => { if (m.type() === 'error') h.problemas.push('console error: ' + m.text()); });
    page.on('requestfailed', (r) => h.problemas.push('request failed: ' + r.url() + ' ' + r.failure()?.errorText));
    page.on('response', (r) => { if (r.status() >= 400) h.problemas.push('missing: ' + r.url()); });
    await page.addInitScript(semear);
    await page.addInitScript(PONTE);
    return h;
  }

  return async function abrir(caminho, opcoes = {}) {
    let h = livre;
    livre = null;
    if (!h || opcoes.relogio) {
      if (h) await h.contexto.close();
      h = await nova();
    }
    const { page } = h;
    // A reused page first leaves the last test's document, which would otherwise react to the
    // new colour scheme (and start loads that the navigation then aborts).
    if (page.url() !== 'about:blank') {
      await page.goto('about:blank');
      h.problemas.length = 0;
    }
    await page.emulateMedia({ colorScheme: opcoes.esquema || 'light', reducedMotion: opcoes.movimento || 'no-preference' });
    await page.setViewportSize(opcoes.tamanho || { width: 1000, height: 700 });
    const inicio = typeof opcoes.relogio === 'number' ? opcoes.relogio : INICIO_RELOGIO;
    if (opcoes.relogio) await page.clock.install({ time: inicio });
    numero += 1;
    const q = new URLSearchParams({ __teste: String(numero), __janela: opcoes.janela || 'principal',
      __armazem: JSON.stringify(opcoes.armazem || {}), __respostas: JSON.stringify(opcoes.respostas || {}),
      __esperar: opcoes.esperar ? '1' : '0' });
    await page.goto(`${servidor.origem}${caminho}?${q}`);
    await page.waitForLoadState('load');
    // The page clock stops here: from now on only the test moves it.
    if (opcoes.relogio) await page.clock.pauseAt(inicio + 60000);
    return {
      page,
      // Everything that went wrong on the page, the bridge's refused calls included.
      async falhas() {
        const violacoes = await page.evaluate(() => window.__LIRNO_TESTE__.violacoes.splice(0));
        return h.problemas.splice(0).concat(violacoes.map((v) => `bridge ${v.tipo}: ${v.texto}`));
      },
      async fechar() {
        h.problemas.length = 0;
        if (opcoes.relogio) await h.contexto.close();
        else livre = h;
      },
    };
  };
}

export function pastaDeArtefatos() {
  mkdirSync(ARTEFATOS, { recursive: true });
  return ARTEFATOS;
}

// One server and one browser for the test file. comPagina(caminho, opcoes, corpo) opens a page,
// runs `antes` (when given) and the test's body, then fails on anything the page did wrong;
// `abrir` and `servidor` are there for the tests that open or watch pages themselves.
export function usarPaginas(antes) {
  const u = {};
  before(async () => {
    u.servidor = await iniciarServidor();
    u.nav = await abrirNavegador();
    u.abrir = criarPaginas(u.nav.navegador, u.servidor);
  });
  after(async () => {
    await u.nav.fechar();
    await u.servidor.fechar();
  });
  u.comPagina = async (caminho, opcoes, corpo) => {
    const p = await u.abrir(caminho, opcoes);
    try {
      if (antes) await antes(p, opcoes);
      await corpo(p.page, p);
      assert.deepEqual(await p.falhas(), []);
    } finally {
      await p.fechar();
    }
  };
  return u;
}
