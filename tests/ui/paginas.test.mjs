// Page tests of the embedded pages as served with the product's policy, of the page bridge's
// checks against the program's permission table and argument keys, and of the watch that
// makes a page test fail.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, it } from 'node:test';
import { PASTA_UI, PERMISSOES, usarPaginas } from './apoio.mjs';
import { MODO, inicio } from './catalogo_comum.mjs';

const paginas = usarPaginas();
const { comPagina } = paginas;

const invocar = (page, nome, args) => page.evaluate(([n, a]) =>
  window.__LIRNO__.core.invoke(n, a).then((v) => ({ ok: v }), (e) => ({ erro: e })), [nome, args]);
const recusas = (page) => page.evaluate(() => window.__LIRNO_TESTE__.violacoes.splice(0).map((v) => v.tipo));

describe('páginas embutidas', () => {
  for (const [pagina, janela, fontes, respostas] of [
    ['/index.html', 'principal', ['400 13px "IBM Plex Sans"', '700 13px "IBM Plex Sans"', '500 13px "IBM Plex Mono"'], inicio()],
    ['/instalador.html', 'principal', ['400 13px "DM Sans"', '700 13px "DM Sans"', '600 13px "Outfit"'],
      { modo_janela: { ...MODO, modo: 'instalar' } }],
    ['/mini.html', 'mini', ['400 13px "IBM Plex Sans"'], { mini_estado: { nome: '', estagio: null, fim: null } }],
  ]) {
    it(`${pagina} abre sem violar a política e com as fontes embutidas`, async () => {
      await comPagina(pagina, { janela, respostas }, async (page) => {
        assert.equal(await page.title(), 'Lirno Launcher');
        assert.equal(await page.evaluate(() => document.documentElement.lang), 'pt-BR');
        const carregadas = await page.evaluate(async (lista) => {
          const r = [];
          for (const f of lista) r.push((await document.fonts.load(f)).length);
          return r;
        }, fontes);
        assert.deepEqual(carregadas, fontes.map(() => 1));
        // No inline script, handler or style in the markup.
        const html = readFileSync(join(PASTA_UI, pagina.slice(1)), 'utf8');
        assert.doesNotMatch(html, /<script(?![^>]*\bsrc=)[^>]*>/i);
        assert.doesNotMatch(html, /\sstyle=|\son[a-z]+=|<style/i);
      });
    });
  }

  it('index.html carrega a mesma folha de ícones do kit', async () => {
    await comPagina('/index.html', { respostas: inicio() }, async (page) => {
      const kit = readFileSync(join(PASTA_UI, 'vendor', 'lirno-ui', 'icones.svg'), 'utf8');
      // Each symbol as the browser reads it: id, view box, and every shape with its attributes.
      const [naPagina, doKit] = await page.evaluate((texto) => {
        const formas = (raiz) => Array.from(raiz.querySelectorAll('symbol')).map((s) => [
          s.id, s.getAttribute('viewBox'),
          Array.from(s.children).map((c) => [c.localName, ...Array.from(c.attributes).map((a) => a.name + '=' + a.value)])]);
        const svg = new DOMParser().parseFromString(texto, 'image/svg+xml');
        return [formas(document.querySelector('svg.ln-sprite')), formas(svg)];
      }, kit);
      assert.equal(doKit.length, 27);
      assert.ok(doKit.every(([id, caixa]) => id.startsWith('ln-') && caixa === '0 0 24 24'));
      assert.deepEqual(naPagina, doKit);
      assert.equal(await page.evaluate(() => typeof window.LnUI === 'object' && window.LnUI.versao), '0.3.5');
      assert.deepEqual(await page.evaluate(() => Object.keys(window.LnUI)), ['versao', 'armazem', 'icone',
        'iniciar', 'ordenavel', 'anuncia', 'faixa', 'menu', 'visao', 'tabela', 'dropdown', 'dialogo',
        'confirmar', 'abas', 'toast', 'ocupado', 'tema', 'janelas', 'dica', 'atalho', 'configuracoes']);
    });
  });

  it('a vigilância pega estilo e script embutidos e arquivo ausente', async () => {
    const p = await paginas.abrir('/_teste/violacao.html', {});
    try {
      assert.notEqual(await p.page.title(), 'script embutido rodou');
      assert.equal(await p.page.evaluate(() => getComputedStyle(document.querySelector('p')).color), 'rgb(0, 0, 0)');
      const falhas = (await p.falhas()).join('\n');
      assert.match(falhas, /bridge politica: script-src-elem inline/);
      assert.match(falhas, /bridge politica: style-src-attr inline/);
      assert.match(falhas, /missing: .*\/logos\/nao-existe\.svg/);
      assert.ok(paginas.servidor.faltando.includes('/logos/nao-existe.svg'));
      paginas.servidor.faltando.splice(0);
    } finally {
      await p.fechar();
    }
  });
});

describe('ponte de páginas falsa', () => {
  it('a janela "principal" não chama os comandos do mini', async () => {
    await comPagina('/index.html', { respostas: inicio() }, async (page) => {
      for (const nome of ['mini_estado', 'mini_fechar', 'plugin:event|unlisten', 'plugin:window|start_dragging', 'nao_existe']) {
        assert.deepEqual(await invocar(page, nome, {}), { erro: `Command ${nome} not allowed by ACL` });
      }
      assert.deepEqual(await recusas(page), ['permissao', 'permissao', 'permissao', 'permissao', 'permissao']);
      assert.equal(await page.evaluate(() => window.__LIRNO__.app.getVersion()), '0.1.0');
    });
  });

  it('a janela "mini" só chama mini_estado e mini_fechar, nem ouve eventos', async () => {
    await comPagina('/mini.html', { janela: 'mini', respostas: { mini_estado: { nome: '', estagio: null, fim: null } } }, async (page) => {
      assert.deepEqual(await invocar(page, 'mini_estado', {}), { ok: { nome: '', estagio: null, fim: null } });
      for (const nome of ['visao', 'fechar_janela', 'plugin:app|version']) {
        assert.deepEqual(await invocar(page, nome, { atualizar: false }), { erro: `Command ${nome} not allowed by ACL` });
      }
      const ouvir = await page.evaluate(() => window.__LIRNO__.event.listen('entrada', () => {}).then(() => 'ok', (e) => e));
      assert.equal(ouvir, 'Command plugin:event|listen not allowed by ACL');
      assert.deepEqual(await recusas(page), ['permissao', 'permissao', 'permissao', 'permissao']);
    });
  });

  it('argumentos conferidos pelas chaves e tipos do programa; respostas e eventos chegam', async () => {
    await comPagina('/index.html', { respostas: inicio() }, async (page) => {
      assert.deepEqual(Object.keys(PERMISSOES.comandos.desinstalar_launcher), ['removerProgramas']);
      await page.evaluate(() => {
        const t = window.__LIRNO_TESTE__;
        t.respostas.visao = (a) => ({ status: a.atualizar ? 'valido' : 'sem-lista' });
        t.respostas.instalar = () => { throw { codigo: 'confirmacao-necessaria', ids: ['lnselo'] }; };
      });
      assert.deepEqual(await invocar(page, 'visao', { atualizar: true, outra: 1 }), { ok: { status: 'valido' } });
      assert.deepEqual(await invocar(page, 'visao', {}), {
        erro: 'invalid args `atualizar` for command `visao`: command visao missing required key atualizar' });
      assert.deepEqual(await invocar(page, 'visao', { atualizar: 'true' }), {
        erro: 'invalid args `atualizar` for command `visao`: invalid type: string "true", expected a boolean' });
      assert.deepEqual(await invocar(page, 'instalar', { id: 'lntarso', confirmou: [1] }), {
        erro: 'invalid args `confirmou` for command `instalar`: invalid type: integer `1`, expected a string' });
      assert.deepEqual(await invocar(page, 'instalar', { id: 'lntarso', confirmou: [] }), {
        erro: { codigo: 'confirmacao-necessaria', ids: ['lnselo'] } });
      assert.deepEqual(await invocar(page, 'abrir', { id: 'lntarso' }), { erro: 'the test gave no answer for abrir' });
      assert.deepEqual(await recusas(page), ['argumentos', 'argumentos', 'argumentos', 'sem-resposta']);

      const recebido = await page.evaluate(async () => {
        const vistos = [];
        await window.__LIRNO__.event.listen('entrada', (e) => vistos.push(e.payload));
        window.__LIRNO_TESTE__.emitir('entrada', { acao: 'abrir', id: 'lntarso' });
        return vistos;
      });
      assert.deepEqual(recebido, [{ acao: 'abrir', id: 'lntarso' }]);
      assert.deepEqual((await page.evaluate(() => window.__LIRNO_TESTE__.chamadas.map((c) => c.nome))).slice(-2),
        ['abrir', 'plugin:event|listen']);
    });
  });
});
