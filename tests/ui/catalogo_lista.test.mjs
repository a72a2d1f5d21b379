// Page tests of the catalog page's list: each row's state, primary button, version line and
// menu over the shared view fixture; filter, search, order and table sort; the banner and
// footer table; the details dialog; launch requests; hostile texts; and the screenshots of
// the page in light and dark, grid and table (test artefacts under the build folder).
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { describe, it } from 'node:test';
import { pastaDeArtefatos } from './apoio.mjs';
import {
  CATALOGO, botoesDoDialogo, chamadas, clicarNoDialogo, dialogos, emitir, esquecerChamadas, idsDesenhados,
  inicio, liberar, linhaDesenhada, menuDe, responder, tique, toast, trocarVisao, usarCatalogo, visao,
} from './catalogo_comum.mjs';

const comPagina = usarCatalogo();

const MENU_TODO = [['Detalhes', false, ''], ['Mostrar na pasta', false, ''], '---', ['Desinstalar', false, '']];
const SEM_PASTA = ['Mostrar na pasta', true, 'Instale o app para ver a pasta dele'];
const menu = (pasta, desinstalar) => [['Detalhes', false, ''], pasta, '---', desinstalar];

// One row per variant of the fixture: pill and tone, primary label, enabled, tooltip,
// version line (dates local: the first two fall on the day before in UTC), and the menu.
const LINHAS = [
  ['lntarso', 'Disponível para instalar', 'ln-mute', 'Instalar', true, '', 'Versão 2.1.0 · 29/02/2024',
    menu(SEM_PASTA, ['Desinstalar', true, ''])],
  ['lnquadro', 'Atualização disponível', 'ln-warn', 'Atualizar para 1.2.0', true, '',
    '1.0.0 instalada → 1.2.0 · 24/04/2024', MENU_TODO],
  ['lnselo', 'Ativo no navegador', 'ln-ok', 'Instalado', false, '', '3.0.0 instalada · em dia', MENU_TODO],
  ['lnrumo', 'Aberto agora', 'ln-ok', 'Abrir', true, '', '1.4.0 instalada · em dia',
    menu(MENU_TODO[1], ['Desinstalar', true, 'Feche o app para desinstalar'])],
  ['caderno', 'Desligado', 'ln-warn', 'Reparar', true, '', '1.1.0 instalada · em dia', MENU_TODO],
  ['grafo', 'Aberto agora', 'ln-ok', 'Reparar', true, '', '2.2.0 instalada · em dia',
    menu(MENU_TODO[1], ['Desinstalar', true, 'Feche o app para desinstalar'])],
  ['ponte-web', 'Indisponível neste instalador', 'ln-warn', 'Indisponível', false,
    'A extensão deste componente não é aceita por este instalador', 'Versão 1.0.0',
    menu(SEM_PASTA, ['Desinstalar', true, ''])],
  ['mapa', 'Disponível para instalar', 'ln-mute', 'Instalar', false, 'Conecte-se para instalar', 'Versão 1.0.0',
    menu(SEM_PASTA, ['Desinstalar', true, ''])],
  ['agenda', 'Instalado (não verificado pelo launcher)', 'ln-ok', 'Abrir', true, '', '0.9.0 instalada',
    menu(MENU_TODO[1], ['Desinstalar', true, 'Desinstale pelo Windows'])],
  ['notas', 'Disponível para instalar', 'ln-mute', 'Instalar', true, '', 'Versão 4.0.0',
    menu(SEM_PASTA, ['Desinstalar', true, ''])],
  ['cronometro', 'Instalado', 'ln-ok', 'Abrir', true, '', '2.0.0 instalada · em dia', MENU_TODO],
  ['leitor', 'Atualização necessária', 'ln-warn', 'Atualizar para 3.0.0', true, '',
    '1.0.0 instalada → 3.0.0 · 17/05/2024', MENU_TODO],
  ['painel', 'Aberto agora', 'ln-ok', 'Atualizar para 1.1.0', false, 'Feche o app para atualizar',
    '1.0.0 instalada → 1.1.0', menu(MENU_TODO[1], ['Desinstalar', true, 'Feche o app para desinstalar'])],
];

const nomeDe = (id) => CATALOGO.linhas.find((l) => l.id === id).nome;

describe('linhas', () => {
  it('cada variante de Linha: pílula, botão principal, dica, versão e menu, em cartões e na tabela', async () => {
    await comPagina({}, async (page) => {
      assert.equal(LINHAS.length, CATALOGO.linhas.length);
      for (const vista of ['grade', 'tabela']) {
        if (vista === 'tabela') await page.click('#visao [aria-label="Em lista"]');
        for (const [id, pill, tom, primario, ativo, dica, versao, itens] of LINHAS) {
          assert.deepEqual(await linhaDesenhada(page, id), { pill, tom, primario, ativo, ocupado: false, dica, versao },
            `${vista} ${id}`);
          if (vista === 'grade') assert.deepEqual(await menuDe(page, nomeDe(id)), itens, id);
        }
      }
    });
  });

  it('só uma versão do catálogo acima da instalada, por número, oferece atualizar', async () => {
    // [installed, catalog, row changes, primary, enabled, tooltip, version line]
    const CASOS = [
      ['1.9.0', '1.10.0', {}, 'Atualizar para 1.10.0', false, 'Conecte-se para atualizar', '1.9.0 instalada → 1.10.0'],
      ['1.9.0', '1.10.0', { em_uso: true }, 'Atualizar para 1.10.0', false, 'Feche o app para atualizar',
        '1.9.0 instalada → 1.10.0'],
      ['1.10.0', '1.9.0', {}, 'Abrir', true, '', '1.10.0 instalada · em dia'],
      ['1.1.0', '1.0.0', { em_uso: true }, 'Abrir', true, '', '1.1.0 instalada · em dia'],
      ['1.1.0', '1.0.0', { pode_abrir: false }, 'Instalado', false, '', '1.1.0 instalada · em dia'],
      ['1.1.0', '1.0.0', { desabilitado: true, pode_abrir: false }, 'Reparar', true, '', '1.1.0 instalada · em dia'],
      ['2.0.0', '10.0.0', {}, 'Atualizar para 10.0.0', false, 'Conecte-se para atualizar', '2.0.0 instalada → 10.0.0'],
      // A text that is no version is never below the catalog's.
      ['01.0.0', '1.0.0', {}, 'Abrir', true, '', '01.0.0 instalada · em dia'],
      ['1.0', '1.0.1', {}, 'Abrir', true, '', '1.0 instalada · em dia'],
    ];
    await comPagina({}, async (page) => {
      for (const [instalada, disponivel, mudancas, primario, ativo, dica, versao] of CASOS) {
        await trocarVisao(page, visao({}, { cronometro: { instalada, disponivel, ...mudancas } }));
        const l = await linhaDesenhada(page, 'cronometro');
        assert.deepEqual({ primario: l.primario, ativo: l.ativo, dica: l.dica, versao: l.versao },
          { primario, ativo, dica, versao }, `${instalada} → ${disponivel} ${JSON.stringify(mudancas)}`);
      }
    });
  });

  it('cartões numerados com dois dígitos, ícones por tema e ladrilho de duas letras', async () => {
    await comPagina({}, async (page) => {
      const cartoes = await page.evaluate(() => Array.from(document.querySelectorAll('.cartao')).map((c) => [
        c.querySelector('.num').textContent, c.getAttribute('aria-label'), c.getAttribute('role'), c.tabIndex]));
      assert.equal(cartoes[8][0], '09');
      assert.equal(cartoes[9][0], '10');
      assert.deepEqual(cartoes[0], ['01', 'Detalhes de LnTarso', 'button', 0]);
      const icone = (id) => page.evaluate((i) => {
        const e = document.querySelector(`.cartao[data-id="${i}"] .ic`);
        return e.tagName === 'IMG' ? e.getAttribute('src') + '|' + e.alt : e.textContent;
      }, id);
      assert.equal(await icone('lntarso'), 'logos/lntarso-claro.svg|');
      assert.equal(await icone('caderno'), 'Ca');
      assert.equal(await page.getAttribute('#logo', 'src'), 'logos/lirno-claro.svg');
      // Switching the theme redraws the logos.
      await page.click('#pe-tema .ln-sw');
      assert.equal(await icone('lntarso'), 'logos/lntarso-escuro.svg|');
      assert.equal(await page.getAttribute('#logo', 'src'), 'logos/lirno-escuro.svg');
      await trocarVisao(page, visao({}, { caderno: { nome: '' } }));
      assert.equal(await icone('caderno'), '?');
    });
  });
});

describe('lista', () => {
  it('abas com contagens de toda a visão; filtros; Atualizar todos', async () => {
    await comPagina({}, async (page) => {
      const abas = () => page.evaluate(() => Array.from(document.querySelectorAll('#abas .ln-tab'))
        .map((t) => t.textContent));
      assert.deepEqual(await abas(), ['Todos13', 'Instalados9', 'Atualizações2', 'Não instalados4']);
      assert.equal(await page.textContent('#todos'), 'Atualizar todos (2)');
      assert.equal(await page.isDisabled('#todos'), false);
      for (const [aba, ids] of [
        ['Instalados', ['lnquadro', 'lnselo', 'lnrumo', 'caderno', 'grafo', 'agenda', 'cronometro', 'leitor', 'painel']],
        ['Atualizações', ['lnquadro', 'leitor']],
        ['Não instalados', ['lntarso', 'ponte-web', 'mapa', 'notas']],
      ]) {
        await page.click(`#abas .ln-tab:has-text("${aba}")`);
        assert.deepEqual(await idsDesenhados(page), ids, aba);
        // Only "todos" with an empty search ends with the "more apps" box.
        assert.equal(await page.locator('#corpo .ln-vazio').count(), 0);
      }
      // Counts ignore the search.
      await page.fill('#busca', 'ln');
      assert.deepEqual(await abas(), ['Todos13', 'Instalados9', 'Atualizações2', 'Não instalados4']);
      await page.click('#abas .ln-tab:has-text("Todos")');
      await page.fill('#busca', '');
      assert.equal(await page.textContent('#corpo > .ln-vazio h4'), 'Mais apps em breve');

      await trocarVisao(page, visao({}, { lnquadro: { pode_atualizar: false }, leitor: { pode_atualizar: false } }));
      assert.equal(await page.textContent('#todos'), 'Atualizar todos (0)');
      assert.equal(await page.isDisabled('#todos'), true);
      assert.equal(await page.getAttribute('#todos', 'title'), 'Nada para atualizar agora');
    });
  });

  it('busca: parte do nome em qualquer caixa, acentos contam, espaço inicial conta', async () => {
    await comPagina({}, async (page) => {
      for (const [texto, ids] of [
        ['LN', ['lntarso', 'lnquadro', 'lnselo', 'lnrumo']],
        ['ágil', ['caderno']],
        ['ÁGIL', ['caderno']],
        ['agil', []],
        ['o ág', ['caderno']],
        [' leitor', []],
        ['leitor', ['leitor']],
      ]) {
        await page.fill('#busca', texto);
        assert.deepEqual(await idsDesenhados(page), ids, JSON.stringify(texto));
        if (!ids.length) {
          assert.deepEqual(await page.evaluate(() => Array.from(document.querySelectorAll('#corpo .ln-vazio > *'))
            .map((e) => e.textContent)), ['', 'Nenhum app encontrado', 'Mude o filtro ou a busca para ver os outros apps.']);
        }
      }
    });
  });

  it('ordem da suíte e Nome A–Z; na tabela, cabeçalhos ordenam com números por valor', async () => {
    await comPagina({ respostas: inicio(visao({}, { painel: { disponivel: '1.10.0' }, cronometro: { disponivel: '1.9.0' } })) }, async (page) => {
      assert.deepEqual(await idsDesenhados(page), CATALOGO.linhas.map((l) => l.id));
      await page.click('#ordem .ln-sel');
      await page.click('.ln-menu .ln-opt:has-text("Nome A–Z")');
      assert.deepEqual(await idsDesenhados(page), ['agenda', 'caderno', 'cronometro', 'grafo', 'leitor', 'lnquadro',
        'lnrumo', 'lnselo', 'lntarso', 'mapa', 'notas', 'painel', 'ponte-web']);

      await page.click('#visao [aria-label="Em lista"]');
      assert.equal(await page.isHidden('#ordem'), true);
      await page.click('th[data-ordem="versao"] button');
      assert.deepEqual(await idsDesenhados(page), ['ponte-web', 'mapa', 'agenda', 'caderno', 'lnquadro', 'lnrumo',
        'cronometro', 'painel', 'lntarso', 'grafo', 'lnselo', 'leitor', 'notas']);
      assert.equal(await page.getAttribute('th[data-ordem="versao"]', 'aria-sort'), 'ascending');
      await page.click('th[data-ordem="versao"] button');
      assert.equal((await idsDesenhados(page))[0], 'notas');
      assert.equal(await page.getAttribute('th[data-ordem="versao"]', 'aria-sort'), 'descending');
      await page.click('th[data-ordem="nome"] button');
      assert.equal((await idsDesenhados(page))[0], 'agenda');
      await page.click('th[data-ordem="nome"] button');
      assert.equal((await idsDesenhados(page))[0], 'ponte-web');
      assert.deepEqual(await page.evaluate(() => Array.from(document.querySelectorAll('th[data-ordem]'))
        .map((t) => t.getAttribute('aria-sort'))), ['descending', 'none', 'none']);
      // Back to the grid: the dropdown's order again.
      await page.click('#visao [aria-label="Em grade"]');
      assert.equal(await page.isHidden('#ordem'), false);
      assert.equal((await idsDesenhados(page))[0], 'agenda');
    });
  });

  it('visão sem linhas: "Nenhum app para mostrar", faixa fechada, rodapé "Sem lista"', async () => {
    await comPagina({ respostas: inicio(visao({ linhas: [], emitido_em: null, valido_ate: null })) }, async (page) => {
      assert.deepEqual(await page.evaluate(() => Array.from(document.querySelectorAll('#corpo > *'))
        .map((e) => e.querySelector('h4').textContent)), ['Nenhum app para mostrar']);
      assert.equal(await page.isHidden('#faixas'), true);
      assert.equal(await page.textContent('#pe-txt'), 'Sem lista');
      assert.equal(await page.textContent('#todos'), 'Atualizar todos (0)');
    });
  });
});

describe('faixa e rodapé', () => {
  const VENCIDO = 'Lista de apps desatualizada. Conecte-se para instalar ou atualizar. Seus apps continuam abrindo.';
  const CONFIRMAR = 'Não foi possível confirmar a lista de programas recebida. Tente de novo em instantes.';
  // view changes → banner [text, class, role, retry] (null: closed), dot class, footer text.
  const CASOS = [
    [{}, null, '', 'Lista guardada de 31/05/2024'],
    [{ verificada_em: 1717300000 }, null, '', 'Lista verificada agora'],
    [{ erro_lista: 'nao-configurado', status: 'sem-lista', linhas: [], emitido_em: null, valido_ate: null },
      ['Este build ainda não tem a lista de apps configurada.', 'ln-warn', 'status', false], 'alerta', 'Sem lista'],
    [{ status: 'relogio' }, ['O relógio deste computador parece errado. Acerte a data para instalar ou atualizar.',
      'ln-bad', 'alert', false], 'alerta', 'Lista guardada de 31/05/2024'],
    [{ status: 'vencido', erro_lista: 'sem-internet' }, [VENCIDO, 'ln-bad', 'alert', true], 'ruim',
      'Desatualizada desde 30/06/2024'],
    [{ erro_lista: 'sem-internet' }, ['Sem internet. Conecte-se para instalar ou atualizar. Seus apps continuam abrindo.',
      'ln-warn', 'status', true], 'alerta', 'Lista guardada de 31/05/2024'],
    [{ erro_lista: 'nao-encontrado' }, ['A lista de programas ainda não foi publicada.', 'ln-warn', 'status', false],
      'alerta', 'Lista guardada de 31/05/2024'],
    [{ erro_lista: 'servidor' }, ['Não foi possível carregar a lista de programas. Tente de novo em instantes.',
      'ln-warn', 'status', true], 'alerta', 'Lista guardada de 31/05/2024'],
    [{ erro_lista: 'lista-antiga' }, [CONFIRMAR + ' Mostrando a última lista confirmada.', 'ln-warn', 'status', true],
      'alerta', 'Lista guardada de 31/05/2024'],
    [{ erro_lista: 'hash', status: 'sem-lista', emitido_em: null }, [CONFIRMAR, 'ln-warn', 'status', false],
      'alerta', 'Sem lista'],
    [{ status: 'sem-lista', emitido_em: null, valido_ate: null }, ['Ainda não há lista de programas.', 'ln-warn',
      'status', false], 'alerta', 'Sem lista'],
    [{ recuperado: true }, ['O registro dos apps estava ilegível e foi recomeçado.', 'ln-warn', 'status', false],
      '', 'Lista guardada de 31/05/2024'],
  ];

  it('a faixa da lista, o ponto e o texto do rodapé, por visão', async () => {
    await comPagina({}, async (page) => {
      for (const [mudancas, faixa, ponto, texto] of CASOS) {
        await trocarVisao(page, visao(mudancas));
        const visto = await page.evaluate(() => {
          const b = document.querySelector('#faixas > .ln-band:not(.faixa-demo)');
          const p = document.getElementById('pe-ponto');
          return {
            faixa: b.hidden ? null : [b.querySelector('.ln-band-t').textContent,
              b.classList.contains('ln-bad') ? 'ln-bad' : b.classList.contains('ln-warn') ? 'ln-warn' : '',
              b.getAttribute('role'), !!b.querySelector('.ln-band-b') && b.querySelector('.ln-band-b').textContent === 'Tentar de novo'],
            linhaVisivel: !document.getElementById('faixas').hidden,
            fechavel: !!b.querySelector('.ln-ib'),
            ponto: p.classList.contains('ruim') ? 'ruim' : p.classList.contains('alerta') ? 'alerta' : '',
            texto: document.getElementById('pe-txt').textContent,
          };
        });
        assert.deepEqual(visto, { faixa, linhaVisivel: faixa !== null, fechavel: false, ponto, texto }, JSON.stringify(mudancas));
      }
    });
  });

  it('"Tentar de novo" verifica a lista como o botão de verificar', async () => {
    await comPagina({ respostas: inicio(visao({ erro_lista: 'servidor' })) }, async (page) => {
      await esquecerChamadas(page);
      await responder(page, 'visao', visao());
      await page.click('.ln-band-b:text-is("Tentar de novo")');
      await tique(page);
      assert.deepEqual(await chamadas(page, 'visao'), [{ atualizar: true }]);
      assert.deepEqual(await toast(page), { texto: 'Lista verificada.', erro: false });
      assert.equal(await page.isHidden('#faixas'), true);
    });
  });

  it('faixas de demonstração e de variante de teste; botão de versão', async () => {
    await comPagina({}, async (page) => {
      const ver = () => page.evaluate(() => {
        const b = document.getElementById('pe-ver');
        return [b.hidden, b.textContent, b.classList.contains('ln-up'), b.getAttribute('aria-label'), b.title];
      });
      assert.deepEqual(await ver(), [false, 'v1.0.0', false, 'Verificar atualização', 'Verificar atualização']);
      await trocarVisao(page, visao({ demo: true }));
      assert.equal(await page.isVisible('#demo'), true);
      assert.equal(await page.isHidden('#teste-origem'), true);
      assert.equal(await page.isVisible('#faixas'), true);
      await trocarVisao(page, visao({ build_teste_origem: true, launcher_novo: '1.1.0', launcher_auto: false }));
      assert.equal(await page.isHidden('#demo'), true);
      assert.equal(await page.isVisible('#teste-origem'), true);
      assert.deepEqual(await ver(), [false, 'v1.0.0 → 1.1.0', true, 'Atualizar o launcher para 1.1.0',
        'Atualizar o launcher para 1.1.0']);
      await trocarVisao(page, visao({ versao_launcher: '' }));
      assert.equal((await ver())[0], true);
      assert.equal(await page.isHidden('#faixas'), true);
    });
  });
});

describe('detalhes', () => {
  const secoes = (page) => page.evaluate(() => Array.from(document.querySelectorAll('.dlg-det .sec-t'))
    .map((h) => h.textContent));

  it('corpo: links, capturas sem imagem, fatos, recursos, último lançamento e novidades', async () => {
    await comPagina({}, async (page) => {
      await page.click('.cartao[data-id="lntarso"] .desc');
      assert.deepEqual(await dialogos(page), ['LnTarso']);
      assert.deepEqual(await secoes(page), ['Capturas de tela', 'Neste computador', '01 / Recursos',
        '02 / Último lançamento', 'Outros apps']);
      const corpo = await page.evaluate(() => {
        const d = document.querySelector('.dlg-det');
        const textos = (s) => Array.from(d.querySelectorAll(s)).map((e) => e.textContent);
        return {
          desc: d.querySelector('.det-txt .desc').textContent,
          versao: d.querySelector('.det-txt .ver').textContent,
          links: textos('.det-links .link'),
          imagens: Array.from(d.querySelectorAll('img')).map((i) => i.getAttribute('src')).filter((s) => !s.startsWith('logos/')),
          capturas: textos('.capturas'),
          fatos: textos('.fato'),
          recursos: textos('.recurso'),
          dados: textos('.dado'),
          novidades: textos('.novidades li'),
          mais: textos('.sec .link'),
          outros: textos('.outro'),
          primario: d.querySelector('.det-acoes .primario').textContent,
        };
      });
      assert.deepEqual(corpo, {
        desc: 'Planilhas leves para o dia a dia.',
        versao: 'Versão 2.1.0 · 29/02/2024',
        links: ['Site', 'Novidades'],
        imagens: [],
        capturas: ['Capturas de tela ainda não disponíveis nesta versão'],
        fatos: ['Funciona neste computador'],
        recursos: ['01FórmulasMais de 300 funções prontas.', '02GráficosBarras, linhas e pizza.',
          '03ModelosOrçamento, estoque e agenda.'],
        dados: ['Versão2.1.0', 'Lançado29/02/2024', 'Download48 MB', 'PlataformasWindows'],
        novidades: CATALOGO.linhas[0].novidades.slice(0, 3),
        mais: ['Mostrar mais 2 alterações'],
        outros: CATALOGO.linhas.slice(1).map((l) => (['lnquadro', 'lnselo', 'lnrumo'].includes(l.id) ? '' : l.nome.slice(0, 2)) + l.nome),
        primario: 'Instalar',
      });

      await page.click('.dlg-det .link:text-is("Mostrar mais 2 alterações")');
      assert.equal(await page.locator('.dlg-det .novidades li').count(), 5);
      assert.equal(await page.textContent('.dlg-det .sec .link'), 'Mostrar menos');
      // Another app and back: three again.
      await page.keyboard.press('ArrowRight');
      assert.deepEqual(await dialogos(page), ['LnQuadro']);
      await page.keyboard.press('ArrowLeft');
      assert.equal(await page.locator('.dlg-det .novidades li').count(), 3);
    });
  });

  it('fatos, tamanhos e links por app; a extensão só com o app instalado', async () => {
    await comPagina({}, async (page) => {
      const CASOS = [
        ['lnquadro', [['Site'], ['Funciona neste computador', 'Pede login ao abrir'], ['1.2.0', '24/04/2024', '950 KB', 'Windows']]],
        ['lnselo', [['Site', 'Instalar a extensão do navegador'], ['Funciona neste computador'], ['3.0.0', '—', '1 KB', 'Windows']]],
        ['ponte-web', [[], ['Funciona neste computador'], ['1.0.0', '—', '—', 'Windows']]],
      ];
      for (const [id, esperado] of CASOS) {
        await page.click(`#corpo .cartao[data-id="${id}"] .nome`);
        assert.deepEqual(await page.evaluate(() => {
          const d = document.querySelector('.dlg-det');
          const textos = (s) => Array.from(d.querySelectorAll(s)).map((e) => e.textContent);
          return [textos('.det-links .link'), textos('.fato'), textos('.dado b')];
        }), esperado, id);
        assert.equal(await page.locator('.dlg-det .capturas').count(), 0);
        await page.keyboard.press('Escape');
        assert.deepEqual(await dialogos(page), []);
      }
    });
  });

  it('setas andam na ordem do catálogo e dão a volta; não com outro diálogo por cima', async () => {
    await comPagina({}, async (page) => {
      await page.click('#ordem .ln-sel');
      await page.click('.ln-menu .ln-opt:has-text("Nome A–Z")');
      await page.click('.cartao[data-id="lntarso"] .nome');
      await page.keyboard.press('ArrowLeft');
      assert.deepEqual(await dialogos(page), ['Painel']);
      await page.keyboard.press('ArrowRight');
      await page.keyboard.press('ArrowRight');
      assert.deepEqual(await dialogos(page), ['LnQuadro']);
      // The same dialog stays on the stack, with its content replaced.
      assert.equal(await page.locator('.ln-scrim').count(), 1);
      const fatos = () => page.evaluate(() => Array.from(document.querySelectorAll('.dlg-det .fato')).map((e) => e.textContent));
      await page.click('.dlg-det .outro:has-text("Agenda")');
      assert.deepEqual(await dialogos(page), ['Agenda']);
      assert.deepEqual(await fatos(), ['Funciona neste computador',
        'Instalado pelo instalador oficial; não verificado pelo launcher']);

      await responder(page, 'ver_link', { host: 'lirno.com.br', url: 'https://lirno.com.br/agenda' });
      await trocarVisao(page, visao({}, { agenda: { tem_site: true } }));
      await page.click('.dlg-det .link:text-is("Site")');
      assert.deepEqual(await dialogos(page), ['Agenda', 'Abrir lirno.com.br no navegador do sistema?']);
      await page.keyboard.press('ArrowRight');
      assert.deepEqual(await dialogos(page), ['Agenda', 'Abrir lirno.com.br no navegador do sistema?']);
      await page.keyboard.press('Escape');
      await page.keyboard.press('Escape');
      assert.deepEqual(await dialogos(page), []);
      await page.focus('#busca');
      await page.keyboard.press('ArrowRight');
      assert.deepEqual(await dialogos(page), []);
    });
  });

  it('fluxo de link: mostra host e endereço, manda só {id, qual}; falhas viram avisos', async () => {
    await comPagina({}, async (page) => {
      await responder(page, 'ver_link', { host: 'lirno.com.br', url: 'https://lirno.com.br/lnselo/extensao?x=1' });
      await responder(page, 'abrir_link', null);
      await page.click('.cartao[data-id="lnselo"] .nome');
      assert.deepEqual(await page.evaluate(() => Array.from(document.querySelectorAll('.dlg-det .det-links .link'))
        .map((e) => e.textContent)), ['Site', 'Instalar a extensão do navegador']);
      await page.click('.dlg-det .link:text-is("Instalar a extensão do navegador")');
      assert.deepEqual(await page.evaluate(() => {
        const s = Array.from(document.querySelectorAll('.ln-scrim')).pop();
        return [s.querySelector('h2').textContent, s.querySelector('.host').textContent, s.querySelector('.mono').textContent];
      }), ['Abrir lirno.com.br no navegador do sistema?', 'lirno.com.br', 'https://lirno.com.br/lnselo/extensao?x=1']);
      assert.deepEqual(await botoesDoDialogo(page), ['Cancelar', 'Abrir no navegador']);
      await clicarNoDialogo(page, 'Abrir no navegador');
      await tique(page);
      assert.deepEqual(await chamadas(page, 'ver_link'), [{ id: 'lnselo', qual: 'extensao' }]);
      assert.deepEqual(await chamadas(page, 'abrir_link'), [{ id: 'lnselo', qual: 'extensao' }]);
      assert.deepEqual(await toast(page), { texto: 'Aberto no navegador.', erro: false });
      assert.deepEqual(await dialogos(page), ['LnSelo']);

      await trocarVisao(page, visao({ demo: true }));
      await page.click('.dlg-det .link:text-is("Site")');
      await clicarNoDialogo(page, 'Abrir no navegador');
      await tique(page);
      assert.deepEqual(await toast(page), { texto: 'Demonstração: o link não foi aberto.', erro: false });

      await responder(page, 'abrir_link', { __erro: { codigo: 'endereco-recusado', ids: [] } });
      await page.click('.dlg-det .link:text-is("Site")');
      await clicarNoDialogo(page, 'Abrir no navegador');
      await tique(page);
      assert.deepEqual(await toast(page), { texto: 'O endereço de download foi recusado. Nada foi instalado.', erro: true });

      await responder(page, 'ver_link', { __erro: { codigo: 'app-desconhecido', ids: [] } });
      await page.click('.dlg-det .link:text-is("Site")');
      await tique(page);
      assert.deepEqual(await dialogos(page), ['LnSelo']);
      assert.deepEqual(await toast(page), { texto: 'Este app não está na lista.', erro: true });
    });
  });

  it('desinstalar pelos detalhes: "Manter" com o foco; o diálogo fica, agora com "Instalar"', async () => {
    await comPagina({}, async (page) => {
      await page.click('.cartao[data-id="lnquadro"] .nome');
      await page.click('.dlg-det [aria-label="Mais opções de LnQuadro"]');
      await page.click('.ln-menu .ln-mi:text-is("Desinstalar")');
      assert.deepEqual(await dialogos(page), ['LnQuadro', 'Desinstalar LnQuadro?']);
      assert.equal(await page.evaluate(() => document.activeElement.textContent), 'Manter');
      await page.keyboard.press('Escape');
      assert.deepEqual(await chamadas(page, 'desinstalar'), []);

      await responder(page, 'desinstalar', visao({}, { lnquadro: { instalada: null, pode_atualizar: false,
        pode_abrir: false, pode_instalar: true } }));
      await page.click('.dlg-det [aria-label="Mais opções de LnQuadro"]');
      await page.click('.ln-menu .ln-mi:text-is("Desinstalar")');
      await clicarNoDialogo(page, 'Desinstalar');
      await page.waitForFunction(() => document.querySelector('.ln-toast:not([hidden])'));
      assert.deepEqual(await toast(page), { texto: 'LnQuadro desinstalado.', erro: false });
      assert.deepEqual(await dialogos(page), ['LnQuadro']);
      assert.equal(await page.textContent('.dlg-det .det-txt .ver'), 'Versão 1.2.0 · 24/04/2024');
      assert.equal(await page.textContent('.dlg-det .primario'), 'Instalar');
      assert.deepEqual(await chamadas(page, 'desinstalar'), [{ id: 'lnquadro' }]);

      // An app that leaves the view closes its dialog.
      await trocarVisao(page, visao({ linhas: CATALOGO.linhas.filter((l) => l.id !== 'lnquadro') }));
      assert.deepEqual(await dialogos(page), []);
    });
  });
});

describe('pedidos de abertura', () => {
  it('um pedido de antes da primeira visão espera por ela; outro pedido o substitui', async () => {
    await comPagina({ esperar: true, respostas: { modo_janela: inicio().modo_janela, primeiro_uso_bandeja: false,
      atualizar_bandeja: null, abrir: CATALOGO } }, async (page) => {
      await responder(page, 'entrada_pendente', { acao: 'abrir', id: 'lnquadro' });
      await liberar(page, 'entrada_pendente');
      await emitir(page, 'entrada', { acao: 'abrir', id: 'lnrumo' });
      await emitir(page, 'entrada', { acao: 'abrir' });
      assert.equal(await page.textContent('#pe-txt'), '');
      assert.equal(await page.evaluate(() => document.getElementById('corpo').childElementCount), 0);
      assert.deepEqual(await chamadas(page, 'abrir'), []);
      await responder(page, 'visao', CATALOGO);
      await liberar(page, 'visao');
      await tique(page);
      assert.deepEqual(await chamadas(page, 'abrir'), [{ id: 'lnrumo' }]);
      assert.deepEqual(await toast(page), { texto: 'LnRumo aberto.', erro: false });
      await liberar(page);
    });
  });

  const CASOS = [
    [{ acao: 'abrir', id: 'nao-existe' }, [], { texto: 'Este app não está na lista.', erro: false }, []],
    [{ acao: 'abrir', id: 'lnquadro', erro: 'integridade' }, ['LnQuadro'],
      { texto: 'O app foi alterado neste computador e não foi aberto. Use Reparar.', erro: true }, []],
    [{ acao: 'abrir', id: 'lnquadro' }, [], { texto: 'LnQuadro aberto.', erro: false }, [{ id: 'lnquadro' }]],
    [{ acao: 'atualizar', id: 'lnquadro' }, ['LnQuadro'],
      { texto: 'LnQuadro está desatualizado. Clique em Atualizar.', erro: false }, []],
    [{ acao: 'atualizar', id: 'cronometro' }, ['Cronômetro'],
      { texto: 'Cronômetro já está na versão mais nova.', erro: false }, []],
    [{ acao: 'abrir', id: 'lnselo' }, ['LnSelo'], { texto: 'LnSelo', erro: false }, []],
  ];

  it('depois da primeira visão, pelo evento "entrada": cada caso', async () => {
    await comPagina({ respostas: inicio(CATALOGO, { abrir: CATALOGO }) }, async (page) => {
      for (const [entrada, abertos, aviso, aberturas] of CASOS) {
        await esquecerChamadas(page);
        await emitir(page, 'entrada', entrada);
        assert.deepEqual(await dialogos(page), abertos, JSON.stringify(entrada));
        assert.deepEqual(await toast(page), aviso, JSON.stringify(entrada));
        assert.deepEqual(await chamadas(page, 'abrir'), aberturas, JSON.stringify(entrada));
        assert.deepEqual(await chamadas(page, 'atualizar'), []);
        for (let n = (await dialogos(page)).length; n > 0; n -= 1) await page.keyboard.press('Escape');
      }
    });
  });
});

describe('textos hostis', () => {
  const HOSTIL = '<img src=x onerror="document.title=\'pego\'">';
  it('nome, descrição, novidade, recurso e host aparecem como texto e não criam elemento', async () => {
    const v = visao({}, { caderno: { nome: HOSTIL + ' Caderno', descricao: HOSTIL, novidades: [HOSTIL],
      recursos: [{ titulo: HOSTIL, texto: HOSTIL }], tem_site: true } });
    await comPagina({ respostas: inicio(v, { ver_link: { host: HOSTIL, url: HOSTIL } }) }, async (page) => {
      const cartao = '.cartao[data-id="caderno"]';
      assert.equal(await page.textContent(`${cartao} .nome`), HOSTIL + ' Caderno');
      assert.equal(await page.textContent(`${cartao} .desc`), HOSTIL);
      assert.equal(await page.textContent(`${cartao} .tile`), '<i');
      await page.click(`${cartao} .nome`);
      await page.click('.dlg-det .link:text-is("Site")');
      const visto = await page.evaluate(() => ({
        titulos: Array.from(document.querySelectorAll('.ln-dlg-hd h2')).map((h) => h.textContent),
        novidade: document.querySelector('.dlg-det .novidades li').textContent,
        recurso: document.querySelector('.dlg-det .recurso b').textContent,
        host: document.querySelector('.host').textContent,
        imagens: Array.from(document.querySelectorAll('img')).filter((i) => !i.getAttribute('src').startsWith('logos/')).length,
        titulo: document.title,
      }));
      assert.deepEqual(visto, {
        titulos: [HOSTIL + ' Caderno', 'Abrir ' + HOSTIL + ' no navegador do sistema?'],
        novidade: HOSTIL, recurso: HOSTIL, host: HOSTIL, imagens: 0, titulo: 'Lirno Launcher',
      });
    });
  });
});

describe('capturas de tela', () => {
  it('grade e tabela, claro e escuro, e os detalhes', async () => {
    const pasta = pastaDeArtefatos();
    for (const esquema of ['light', 'dark']) {
      const nome = esquema === 'light' ? 'claro' : 'escuro';
      const v = visao({ erro_lista: 'sem-internet', launcher_novo: '1.1.0', launcher_auto: false });
      await comPagina({ esquema, tamanho: { width: 1180, height: 800 }, respostas: inicio(v) }, async (page) => {
        await page.evaluate(() => document.fonts.ready);
        await page.screenshot({ path: join(pasta, `catalogo-grade-${nome}.png`), animations: 'disabled' });
        await page.click('#visao [aria-label="Em lista"]');
        await page.mouse.move(600, 790);
        await page.screenshot({ path: join(pasta, `catalogo-tabela-${nome}.png`), animations: 'disabled' });
        await page.click('#visao [aria-label="Em grade"]');
        await page.click('.cartao[data-id="lntarso"] .nome');
        await page.screenshot({ path: join(pasta, `catalogo-detalhes-${nome}.png`), animations: 'disabled' });
      });
    }
  });
});
