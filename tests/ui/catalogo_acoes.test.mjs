// Page tests of the catalog page's actions and dialogs: the action runner (busy hold, dropped
// second action, tray refresh, error sentences), the install flow with required components,
// the launcher's own update (dialogs, postponement, failure report, copying the record),
// settings, help, the tray notice, the background refresh and the start-up sequence.
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { describe, it } from 'node:test';
import { pastaDeArtefatos } from './apoio.mjs';
import {
  CATALOGO, adiar, botoesDoDialogo, chamadas, clicarNoDialogo, dialogos, emitir, esquecerChamadas, inicio,
  liberar, linhaDesenhada, responder, soltar, tique, toast, trocarVisao, usarCatalogo, visao,
} from './catalogo_comum.mjs';

const comPagina = usarCatalogo();

const HOSTIL = '<img src=x onerror="document.title=\'pego\'">';
const CONSELHO = 'Não foi possível atualizar o Launcher. Tente de novo; se continuar, copie o registro da falha e envie ao suporte.';
const SISTEMA = 'Não foi possível concluir. O motivo ficou registrado no arquivo Estado\\erros.txt, na pasta do launcher; ' +
  'tente de novo e, se repetir, envie esse arquivo ao suporte.';
const erro = (codigo, ids = []) => ({ __erro: { codigo, ids } });
const primario = (page, id) => page.click(`#corpo [data-id="${id}"] .primario`);
const corpoDoDialogo = (page) => page.evaluate(() => {
  const s = Array.from(document.querySelectorAll('.ln-scrim')).pop();
  return Array.from(s.querySelectorAll('.ln-dlg-body p')).map((p) => p.textContent);
});

describe('executor de ações', () => {
  it('rótulo por 800 ms no sucesso; falha na hora e sem trocar a visão; atualizar_bandeja sempre', async () => {
    await comPagina({ relogio: true }, async (page) => {
      await responder(page, 'atualizar', visao({}, { lnquadro: { instalada: '1.2.0', pode_atualizar: false } }));
      await esquecerChamadas(page);
      await primario(page, 'lnquadro');
      await tique(page);
      assert.deepEqual(await linhaDesenhada(page, 'lnquadro'), { pill: 'Atualizando…', tom: 'ln-warn',
        primario: 'Atualizando…', ativo: false, ocupado: true, dica: '', versao: '1.0.0 instalada → 1.2.0 · 24/04/2024' });
      assert.equal(await page.isDisabled('#todos'), true);
      await page.clock.runFor(799);
      assert.equal((await linhaDesenhada(page, 'lnquadro')).pill, 'Atualizando…');
      assert.deepEqual(await chamadas(page, 'atualizar_bandeja'), []);
      assert.equal(await toast(page), null);
      await page.clock.runFor(1);
      await tique(page);
      assert.deepEqual(await linhaDesenhada(page, 'lnquadro'), { pill: 'Instalado', tom: 'ln-ok', primario: 'Abrir',
        ativo: true, ocupado: false, dica: '', versao: '1.2.0 instalada · em dia' });
      assert.deepEqual(await toast(page), { texto: 'LnQuadro atualizado.', erro: false });
      assert.deepEqual(await chamadas(page, 'atualizar'), [{ id: 'lnquadro' }]);
      assert.deepEqual(await chamadas(page, 'atualizar_bandeja'), [{}]);

      await responder(page, 'atualizar', erro('servidor'));
      await primario(page, 'leitor');
      await tique(page);
      assert.deepEqual(await toast(page), { texto: 'Não foi possível baixar os arquivos. Tente de novo em instantes.', erro: true });
      assert.equal((await linhaDesenhada(page, 'leitor')).pill, 'Atualização necessária');
      // The failure kept the last good view: the earlier update stays drawn.
      assert.equal((await linhaDesenhada(page, 'lnquadro')).pill, 'Instalado');
      assert.equal((await chamadas(page, 'atualizar_bandeja')).length, 2);
    });
  });

  it('uma segunda ação durante a primeira é ignorada, sem aviso', async () => {
    await comPagina({ relogio: true }, async (page) => {
      await adiar(page, 'instalar');
      await responder(page, 'atualizar', CATALOGO);
      await primario(page, 'lntarso');
      await tique(page);
      await primario(page, 'lnquadro');
      await page.click('#todos', { force: true });
      await page.click('#rec');
      await tique(page);
      assert.deepEqual(await chamadas(page, 'atualizar'), []);
      assert.deepEqual((await chamadas(page, 'visao')).length, 2);
      assert.equal(await toast(page), null);
      await soltar(page, 'instalar', visao({}, { lntarso: { instalada: '2.1.0', pode_instalar: false, pode_abrir: true } }));
      await page.clock.runFor(800);
      await tique(page);
      assert.deepEqual(await toast(page), { texto: 'LnTarso instalado.', erro: false });
      assert.equal((await linhaDesenhada(page, 'lntarso')).primario, 'Abrir');
      assert.deepEqual(await chamadas(page, 'atualizar_bandeja'), [{}]);
    });
  });

  it('código de erro para frase: códigos da tabela, desconhecido, sem código e texto simples', async () => {
    await comPagina({}, async (page) => {
      for (const [resposta, texto] of [
        [erro('em-uso'), 'Feche o app para continuar.'],
        [erro('sistema'), SISTEMA],
        [erro('lista-antiga'), 'Não foi possível confirmar a lista de programas. Tente de novo em instantes.'],
        [erro('nao-abre'), 'Este componente não abre pelo launcher: ele funciona dentro do navegador.'],
        [erro('codigo-novo'), 'Não deu certo. Tente de novo.'],
        [{ __erro: { ids: [] } }, 'Não deu certo. Tente de novo.'],
        [{ __erro: { codigo: 'constructor', ids: [] } }, 'Não deu certo. Tente de novo.'],
        [{ __erro: 'Command abrir not allowed by ACL' }, 'Não deu certo. Tente de novo.'],
      ]) {
        await responder(page, 'abrir', resposta);
        await primario(page, 'lnrumo');
        await tique(page);
        assert.deepEqual(await toast(page), { texto, erro: true }, JSON.stringify(resposta));
      }
      assert.equal(SISTEMA.split('\\').length, 2);
      // "Abrir" says nothing on success (and closes the toast on screen) unless in demonstration.
      await responder(page, 'abrir', CATALOGO);
      await primario(page, 'lnrumo');
      await tique(page);
      assert.equal(await toast(page), null);
      await responder(page, 'abrir', visao({ demo: true }));
      await primario(page, 'lnrumo');
      await tique(page);
      assert.deepEqual(await toast(page), { texto: 'Demonstração: nada foi executado.', erro: false });
    });
  });

  it('o clique principal de cada caso chama o comando certo com o aviso certo', async () => {
    await comPagina({}, async (page) => {
      for (const [id, comando, resposta, texto] of [
        ['caderno', 'reparar', CATALOGO, 'Caderno Ágil reparado.'],
        ['grafo', 'reparar', CATALOGO, 'Grafo reparado.'],
        ['notas', 'abrir_instalador', CATALOGO, 'Abrindo a página do instalador no navegador.'],
        ['notas', 'abrir_instalador', visao({ demo: true }), 'Demonstração: a página do instalador não foi aberta.'],
      ]) {
        await esquecerChamadas(page);
        await responder(page, comando, resposta);
        await primario(page, id);
        await tique(page);
        assert.deepEqual(await chamadas(page, comando), [{ id }], id);
        assert.deepEqual(await toast(page), { texto, erro: false }, id);
        assert.deepEqual(await chamadas(page, 'atualizar_bandeja'), [{}], id);
        await trocarVisao(page, CATALOGO);
      }
    });
  });

  it('instalar com componentes: confirma os nomes, manda os ids; cancelar não instala', async () => {
    await comPagina({ relogio: true }, async (page) => {
      const instalada = visao({}, { lntarso: { instalada: '2.1.0', pode_instalar: false, pode_abrir: true } });
      await page.evaluate((v) => {
        window.__LIRNO_TESTE__.respostas.instalar = (a) => {
          if (!a.confirmou.length) throw { codigo: 'confirmacao-necessaria', ids: ['lnselo', 'extra-x'] };
          return v;
        };
      }, instalada);
      await esquecerChamadas(page);
      for (const sair of ['Cancelar', 'Escape']) {
        await primario(page, 'lntarso');
        await tique(page);
        assert.deepEqual(await dialogos(page), ['Instalar também']);
        if (sair === 'Escape') await page.keyboard.press('Escape');
        else await clicarNoDialogo(page, sair);
        assert.deepEqual(await dialogos(page), []);
      }
      assert.equal((await chamadas(page, 'instalar')).length, 2);
      assert.deepEqual(await chamadas(page, 'atualizar_bandeja'), []);

      await primario(page, 'lntarso');
      await tique(page);
      assert.deepEqual(await corpoDoDialogo(page), ['Para instalar LnTarso também é preciso instalar: LnSelo, extra-x. Instalar os dois?']);
      assert.deepEqual(await botoesDoDialogo(page), ['Cancelar', 'Instalar os dois']);
      // The dialog does not keep the page busy.
      assert.equal((await linhaDesenhada(page, 'lntarso')).pill, 'Disponível para instalar');
      assert.equal(await page.isDisabled('#todos'), false);
      await clicarNoDialogo(page, 'Instalar os dois');
      await tique(page);
      assert.equal((await linhaDesenhada(page, 'lntarso')).pill, 'Instalando…');
      assert.deepEqual((await chamadas(page, 'instalar')).pop(), { id: 'lntarso', confirmou: ['lnselo', 'extra-x'] });
      await page.clock.runFor(800);
      await tique(page);
      assert.deepEqual(await toast(page), { texto: 'LnTarso instalado.', erro: false });
      assert.deepEqual(await chamadas(page, 'atualizar_bandeja'), [{}]);
    });
  });

  it('Atualizar todos conta os avisos; Verificar de novo diz o erro da lista e limpa o adiamento', async () => {
    const adiamento = JSON.stringify({ v: '1.1.0', d: '2030-1-1' });
    await comPagina({ armazem: { 'ln.launcher.adiado': adiamento } }, async (page) => {
      for (const [avisos, texto] of [
        [[{ id: 'lnquadro', codigo: 'em-uso' }, { id: 'leitor', codigo: 'servidor' }], '2 app(s) não atualizaram.'],
        [[], 'Tudo atualizado.'],
      ]) {
        await responder(page, 'atualizar_todos', visao({ avisos }));
        await page.click('#todos');
        await tique(page);
        assert.deepEqual(await toast(page), { texto, erro: false });
      }
      assert.equal(await page.evaluate(() => localStorage.getItem('ln.launcher.adiado')), adiamento);
      for (const [mudancas, texto] of [
        [{ erro_lista: 'sem-internet' }, 'Sem internet. Tente de novo quando estiver conectado.'],
        [{}, 'Lista verificada.'],
      ]) {
        await esquecerChamadas(page);
        await responder(page, 'visao', visao(mudancas));
        await page.click('#rec');
        await tique(page);
        assert.deepEqual(await chamadas(page, 'visao'), [{ atualizar: true }]);
        assert.deepEqual(await toast(page), { texto, erro: false });
      }
      assert.equal(await page.evaluate(() => localStorage.getItem('ln.launcher.adiado')), null);
    });
  });

  it('"Mostrar na pasta" corre fora do executor, também durante uma ação', async () => {
    await comPagina({}, async (page) => {
      await adiar(page, 'instalar');
      await primario(page, 'lntarso');
      await responder(page, 'mostrar_pasta', erro('sistema'));
      await page.click('#corpo [aria-label="Mais opções de LnQuadro"]');
      await page.click('.ln-menu .ln-mi:text-is("Mostrar na pasta")');
      await tique(page);
      assert.deepEqual(await chamadas(page, 'mostrar_pasta'), [{ id: 'lnquadro' }]);
      assert.deepEqual(await toast(page), { texto: 'Não foi possível abrir a pasta.', erro: true });
      assert.equal((await linhaDesenhada(page, 'lntarso')).pill, 'Instalando…');
      // A disabled item does nothing.
      await page.click('#corpo [aria-label="Mais opções de Mapa"]');
      await page.click('.ln-menu .ln-mi:text-is("Mostrar na pasta")', { force: true });
      assert.deepEqual(await chamadas(page, 'mostrar_pasta'), [{ id: 'lnquadro' }]);
      await page.keyboard.press('Escape');
      await soltar(page, 'instalar', erro('servidor').__erro, true);
    });
  });
});

describe('atualização do launcher', () => {
  // 01:00 UTC is still the day before in the pages' time zone: the dates below are local.
  const NOITE = Date.parse('2030-01-02T01:00:00Z');
  const NOVA = visao({ launcher_novo: '1.1.0' });

  it('recomendada: "Depois" adia no dia local; no dia seguinte, ou com versão mais nova, volta', async () => {
    await comPagina({ relogio: NOITE, respostas: inicio(NOVA) }, async (page) => {
      assert.deepEqual(await dialogos(page), ['Nova versão do Launcher']);
      assert.deepEqual(await botoesDoDialogo(page), ['Depois', 'Atualizar agora']);
      assert.equal(await page.evaluate(() => document.activeElement.textContent), 'Atualizar agora');
      assert.deepEqual(await corpoDoDialogo(page), ['De 1.0.0 para 1.1.0', 'Há uma versão nova do Launcher.']);
      assert.equal(await page.textContent('.cartao-launcher .ln-pill'), 'Nova versão');
      await clicarNoDialogo(page, 'Depois');
      assert.deepEqual(await dialogos(page), []);
      assert.equal(await page.evaluate(() => localStorage.getItem('ln.launcher.adiado')), '{"v":"1.1.0","d":"2030-1-1"}');
      await trocarVisao(page, NOVA);
      assert.deepEqual(await dialogos(page), []);
      assert.equal(await page.evaluate(() => document.getElementById('pe-ver').classList.contains('ln-up')), true);
    });
    for (const [guardado, v, abre] of [
      ['{"v":"1.1.0","d":"2030-1-1"}', NOVA, false],
      ['{"v":"1.1.0","d":"2029-12-31"}', NOVA, true],
      ['{"v":"1.1.0","d":"2030-1-1"}', visao({ launcher_novo: '1.2.0' }), true],
      ['{"v":"1.1.0"', NOVA, true],
    ]) {
      await comPagina({ relogio: NOITE, respostas: inicio(v), armazem: { 'ln.launcher.adiado': guardado } }, async (page) => {
        assert.deepEqual(await dialogos(page), abre ? ['Nova versão do Launcher'] : [], guardado + v.launcher_novo);
      });
    }
  });

  it('necessária: sem fechar, sem Esc, sem atalhos; "Fechar o Launcher" sai', async () => {
    await comPagina({ respostas: inicio(visao({ launcher_novo: '1.1.0', launcher_necessario: true }), { sair_do_launcher: null }) }, async (page) => {
      assert.deepEqual(await dialogos(page), ['Atualização necessária']);
      assert.deepEqual(await botoesDoDialogo(page), ['Fechar o Launcher', 'Atualizar agora']);
      assert.deepEqual(await corpoDoDialogo(page), ['De 1.0.0 para 1.1.0',
        'Esta versão do Launcher precisa ser atualizada para continuar a usá-lo.']);
      assert.equal(await page.locator('.ln-dlg-x').count(), 0);
      for (const tecla of ['Escape', 'F1', 'Control+Comma', 'Control+f']) await page.keyboard.press(tecla);
      assert.deepEqual(await dialogos(page), ['Atualização necessária']);
      await clicarNoDialogo(page, 'Fechar o Launcher');
      await tique(page);
      assert.deepEqual(await chamadas(page, 'sair_do_launcher'), [{}]);
      assert.deepEqual(await dialogos(page), ['Atualização necessária']);
      // The launcher-update dialogs need the backend's own swap.
      await trocarVisao(page, visao({ launcher_novo: '1.1.0', launcher_necessario: true, launcher_auto: false }));
      assert.deepEqual(await dialogos(page), []);
    });
  });

  it('necessária sem versão: "Entendi", uma vez na vida da página', async () => {
    const v = visao({ launcher_necessario: true });
    await comPagina({ respostas: inicio(v) }, async (page) => {
      assert.deepEqual(await dialogos(page), ['Atualização necessária']);
      assert.deepEqual(await corpoDoDialogo(page), ['A versão nova ainda não está disponível. Tente de novo mais tarde.']);
      assert.deepEqual(await botoesDoDialogo(page), ['Entendi']);
      await trocarVisao(page, v);
      assert.deepEqual(await dialogos(page), ['Atualização necessária']);
      await clicarNoDialogo(page, 'Entendi');
      await trocarVisao(page, v);
      assert.deepEqual(await dialogos(page), []);
    });
  });

  it('não abre por cima dos detalhes: a recomendada no próximo desenho, a necessária quando eles fecham', async () => {
    await comPagina({}, async (page) => {
      await page.click('.cartao[data-id="lntarso"] .nome');
      await trocarVisao(page, NOVA);
      assert.deepEqual(await dialogos(page), ['LnTarso']);
      await page.keyboard.press('Escape');
      await tique(page);
      assert.deepEqual(await dialogos(page), []);
      await trocarVisao(page, NOVA);
      assert.deepEqual(await dialogos(page), ['Nova versão do Launcher']);
      await page.keyboard.press('Escape');

      await page.click('.cartao[data-id="lntarso"] .nome');
      await trocarVisao(page, visao({ launcher_novo: '1.1.0', launcher_necessario: true }));
      assert.deepEqual(await dialogos(page), ['LnTarso']);
      await page.keyboard.press('Escape');
      await page.waitForFunction(() => document.querySelectorAll('.ln-scrim').length === 1);
      assert.deepEqual(await dialogos(page), ['Atualização necessária']);
    });
  });

  it('"Atualizar agora": verdadeiro deixa o botão ocupado; falso sem motivo mostra só o conselho', async () => {
    await comPagina({ respostas: inicio(NOVA, { motivo_da_ultima_falha: null, abrir_pasta_do_registro: erro('sistema') }) }, async (page) => {
      await adiar(page, 'atualizar_launcher');
      await clicarNoDialogo(page, 'Atualizar agora');
      await tique(page);
      assert.deepEqual(await toast(page), { texto: 'Baixando e conferindo o launcher 1.1.0…', erro: false });
      const botao = '.ln-scrim .ln-dlg-ft .ln-pri';
      assert.equal(await page.textContent(botao), 'Atualizando…');
      await soltar(page, 'atualizar_launcher', true);
      assert.deepEqual(await toast(page), { texto: 'Launcher atualizado. Abrindo a versão nova…', erro: false });
      assert.equal(await page.getAttribute(botao, 'aria-busy'), 'true');
    });
    await comPagina({ respostas: inicio(NOVA, { motivo_da_ultima_falha: null, atualizar_launcher: false,
      abrir_pasta_do_registro: erro('sistema') }) }, async (page) => {
      await clicarNoDialogo(page, 'Atualizar agora');
      await tique(page);
      assert.deepEqual(await dialogos(page), ['Não foi possível atualizar']);
      assert.deepEqual(await corpoDoDialogo(page), [CONSELHO]);
      assert.deepEqual(await botoesDoDialogo(page), ['Abrir registro', 'Copiar registro', 'Fechar']);
      await clicarNoDialogo(page, 'Abrir registro');
      await tique(page);
      assert.deepEqual(await toast(page), { texto: 'Não foi possível abrir a pasta agora. Use «Copiar registro».', erro: true });
      assert.deepEqual(await dialogos(page), ['Não foi possível atualizar']);
      await clicarNoDialogo(page, 'Fechar');
      // The recommended dialog was closed by the failure and stays closed for this view.
      assert.deepEqual(await dialogos(page), []);
    });
  });

  it('relatório de falha: motivo do backend, senão a mensagem do código; com a necessária por baixo', async () => {
    const necessaria = visao({ launcher_novo: '1.1.0', launcher_necessario: true });
    for (const [motivo, paragrafos] of [
      [HOSTIL, [HOSTIL, CONSELHO]],
      [null, ['Não foi possível conferir o arquivo. Nada foi instalado.', CONSELHO]],
    ]) {
      await comPagina({ respostas: inicio(necessaria, { motivo_da_ultima_falha: motivo, atualizar_launcher: erro('assinatura') }) }, async (page) => {
        await clicarNoDialogo(page, 'Atualizar agora');
        await tique(page);
        assert.deepEqual(await dialogos(page), ['Atualização necessária', 'Não foi possível atualizar']);
        assert.deepEqual(await corpoDoDialogo(page), paragrafos);
        assert.equal(await page.evaluate(() => document.querySelectorAll('.ln-scrim img:not([src^="logos/"])').length), 0);
        await clicarNoDialogo(page, 'Fechar');
        assert.equal(await page.textContent('.ln-scrim .ln-dlg-ft .ln-pri'), 'Atualizar agora');
      });
    }
  });

  it('com as configurações abertas, a falha vira só um aviso de erro', async () => {
    await comPagina({ respostas: inicio(NOVA, { motivo_da_ultima_falha: 'Sem espaço no disco.', atualizar_launcher: false,
      autoiniciar_estado: true }) }, async (page) => {
      await clicarNoDialogo(page, 'Depois');
      await page.click('#cfg');
      await tique(page);
      await page.click('.ln-scrim button:text-is("Verificar atualização")');
      await tique(page);
      assert.deepEqual(await dialogos(page), ['Configurações']);
      assert.deepEqual(await toast(page), { texto: 'Sem espaço no disco.', erro: true });
      assert.equal(await page.evaluate(() => document.querySelector('.ln-scrim .ln-busy')), null);
    });
  });

  it('"Copiar registro" começa a escrita no clique; sem a área de transferência, pela área de texto', async () => {
    const respostas = inicio(NOVA, { motivo_da_ultima_falha: null, atualizar_launcher: false });
    await comPagina({ respostas }, async (page) => {
      await clicarNoDialogo(page, 'Atualizar agora');
      await tique(page);
      await adiar(page, 'texto_do_registro');
      await page.evaluate(() => {
        const area = navigator.clipboard;
        const escrever = area.write.bind(area);
        window.__escritas = 0;
        area.write = (itens) => { window.__escritas += 1; return escrever(itens); };
      });
      await clicarNoDialogo(page, 'Copiar registro');
      // Written before the record's text arrived: inside the click.
      assert.equal(await page.evaluate(() => window.__escritas), 1);
      await soltar(page, 'texto_do_registro', 'linha 1\nlinha 2 ' + HOSTIL);
      await page.waitForFunction(() => document.querySelector('.ln-toast:not([hidden])'));
      assert.deepEqual(await toast(page), { texto: 'Registro copiado. Cole na mensagem ao suporte.', erro: false });
      assert.equal(await page.evaluate(() => navigator.clipboard.readText()), 'linha 1\nlinha 2 ' + HOSTIL);
      assert.deepEqual(await dialogos(page), ['Não foi possível atualizar']);
    });
    for (const [copia, aviso] of [
      [true, { texto: 'Registro copiado. Cole na mensagem ao suporte.', erro: false }],
      [false, { texto: 'Não foi possível copiar. Use «Abrir registro».', erro: true }],
    ]) {
      await comPagina({ respostas: { ...respostas, texto_do_registro: 'o registro' } }, async (page) => {
        await clicarNoDialogo(page, 'Atualizar agora');
        await tique(page);
        await page.evaluate((ok) => {
          Object.defineProperty(navigator, 'clipboard', { value: undefined, configurable: true });
          document.execCommand = (c) => {
            const a = document.activeElement;
            window.__copia = [c, a.className, a.readOnly, a.value, a.selectionStart, a.selectionEnd];
            return ok;
          };
        }, copia);
        await clicarNoDialogo(page, 'Copiar registro');
        await tique(page);
        assert.deepEqual(await page.evaluate(() => window.__copia), ['copy', 'registro', true, 'o registro', 0, 10]);
        assert.equal(await page.locator('textarea.registro').count(), 0);
        assert.deepEqual(await toast(page), aviso);
      });
    }
    await comPagina({ respostas: { ...respostas, texto_do_registro: erro('sistema') } }, async (page) => {
      await clicarNoDialogo(page, 'Atualizar agora');
      await tique(page);
      await clicarNoDialogo(page, 'Copiar registro');
      await tique(page);
      assert.deepEqual(await toast(page), { texto: 'Não foi possível ler o registro agora.', erro: true });
    });
  });
});

describe('configurações, ajuda e bandeja', () => {
  const chaves = (page) => page.evaluate(() => Array.from(document.querySelectorAll('.ln-scrim .ln-sw-s'))
    .map((s) => [s.getAttribute('aria-label'), s.getAttribute('aria-checked')]));
  const AUTO = 'Abrir o launcher quando o Windows iniciar';
  const APPS = 'Atualizar meus apps automaticamente quando não estiverem em uso';

  it('interruptores: falha volta a posição e avisa; sucesso segue; texto de apoio; sobre', async () => {
    await comPagina({ respostas: inicio(CATALOGO, { autoiniciar_estado: true, autoiniciar_definir: erro('sistema'),
      apps_automaticos_definir: null }) }, async (page) => {
      await page.click('#cfg');
      await tique(page);
      assert.deepEqual(await dialogos(page), ['Configurações']);
      assert.deepEqual(await chaves(page), [[AUTO, 'true'], [APPS, 'false']]);
      assert.equal(await page.evaluate(() => document.querySelector('.ln-scrim .ln-sw-s[aria-label^="Atualizar meus"]')
        .closest('.ln-it').nextElementSibling.textContent), 'Desligado (o padrão): o launcher só avisa e você usa ' +
        'Atualizar ou Atualizar todos. Ligado: ele atualiza sozinho os apps que não estão abertos.');
      await page.click(`.ln-scrim [aria-label="${AUTO}"]`);
      await tique(page);
      assert.deepEqual(await chamadas(page, 'autoiniciar_definir'), [{ ativo: false }]);
      assert.deepEqual(await chaves(page), [[AUTO, 'true'], [APPS, 'false']]);
      assert.deepEqual(await toast(page), { texto: 'Não foi possível mudar isto agora.', erro: true });
      // The switch and its state stayed in step: the next click asks for "off" again.
      await responder(page, 'autoiniciar_definir', null);
      await page.click(`.ln-scrim [aria-label="${AUTO}"]`);
      await tique(page);
      assert.deepEqual(await chamadas(page, 'autoiniciar_definir'), [{ ativo: false }, { ativo: false }]);
      assert.deepEqual(await chaves(page), [[AUTO, 'false'], [APPS, 'false']]);

      await page.click(`.ln-scrim [aria-label="${APPS}"]`);
      await tique(page);
      assert.deepEqual(await chamadas(page, 'apps_automaticos_definir'), [{ ligado: true }]);
      const sobre = await page.evaluate(() => Array.from(document.querySelectorAll('.ln-scrim .ln-it'))
        .map((e) => e.textContent).filter((t) => /^(Lirno Launcher|AtualizaçãoV|Licenças)/.test(t)));
      assert.deepEqual(sobre, ['Lirno Launcherv1.0.0', 'AtualizaçãoVerificar atualização', 'LicençasAvisos de terceiros']);
      await page.click('.ln-scrim button:text-is("Avisos de terceiros")');
      assert.deepEqual(await dialogos(page), ['Configurações', 'Avisos de terceiros']);
      assert.deepEqual(await corpoDoDialogo(page), ['Este launcher usa a fonte IBM Plex (IBM Corp., licença SIL Open Font ' +
        'License 1.1), os ícones Feather (licença MIT) e as bibliotecas de código aberto listadas nos arquivos de licença ' +
        'que acompanham cada versão.']);
      await clicarNoDialogo(page, 'Fechar');
      await page.keyboard.press('Control+f');
      assert.notEqual(await page.evaluate(() => document.activeElement.id), 'busca');
      await clicarNoDialogo(page, 'Fechar');
      // The page's copy of the choice followed the change.
      await page.keyboard.press('Control+Comma');
      await tique(page);
      assert.deepEqual(await chaves(page), [[AUTO, 'true'], [APPS, 'true']]);
    });
  });

  it('o interruptor de apps volta quando a mudança falha', async () => {
    await comPagina({ respostas: inicio(CATALOGO, { autoiniciar_estado: false, apps_automaticos_definir: erro('nao-configurado') }) }, async (page) => {
      await page.click('#cfg');
      await tique(page);
      await page.click(`.ln-scrim [aria-label="${APPS}"]`);
      await tique(page);
      assert.deepEqual(await chaves(page), [[AUTO, 'false'], [APPS, 'false']]);
      assert.deepEqual(await toast(page), { texto: 'Não foi possível mudar isto agora.', erro: true });
    });
  });

  it('sem bandeja, ou com a leitura do início automático falhando, não há esse interruptor', async () => {
    for (const [v, resposta, consulta] of [
      [visao({ bandeja: false }), true, []],
      [CATALOGO, erro('sistema'), [{}]],
    ]) {
      await comPagina({ respostas: inicio(v, { autoiniciar_estado: resposta }) }, async (page) => {
        await page.click('#cfg');
        await tique(page);
        assert.deepEqual(await chamadas(page, 'autoiniciar_estado'), consulta);
        assert.deepEqual(await chaves(page), [[APPS, 'false']]);
      });
    }
  });

  it('"Verificar atualização" fica ocupado até a verificação da lista terminar', async () => {
    await comPagina({ respostas: inicio(CATALOGO, { autoiniciar_estado: true }) }, async (page) => {
      await page.click('#cfg');
      await tique(page);
      await adiar(page, 'visao');
      await page.click('.ln-scrim button:text-is("Verificar atualização")');
      await tique(page);
      const verificar = '.ln-scrim .ln-it:has-text("Atualização") button';
      assert.equal(await page.textContent(verificar), 'Verificando…');
      await soltar(page, 'visao', CATALOGO);
      assert.equal(await page.textContent(verificar), 'Verificar atualização');
      assert.deepEqual(await toast(page), { texto: 'Lista verificada.', erro: false });
    });
  });

  it('ajuda pelo F1 e pelo botão; Ctrl+F busca; nada abre por cima de outro diálogo', async () => {
    await comPagina({}, async (page) => {
      await page.keyboard.press('F1');
      assert.deepEqual(await dialogos(page), ['Ajuda e atalhos']);
      const ajuda = await page.evaluate(() => ({
        titulos: Array.from(document.querySelectorAll('.ajuda-t')).map((e) => e.textContent),
        teclas: Array.from(document.querySelectorAll('.ajuda kbd')).map((e) => e.textContent),
        paragrafos: Array.from(document.querySelectorAll('.ajuda p')).map((e) => e.textContent),
      }));
      assert.deepEqual(ajuda.titulos, ['O que é o launcher', 'Como usar', 'Atalhos', 'Ajuda online']);
      assert.deepEqual(ajuda.teclas, ['F1', 'Ctrl+,', 'Ctrl+F', '← →', 'Esc']);
      assert.ok(ajuda.paragrafos.includes('O launcher inicia só na bandeja, perto do relógio e mantém seus apps em dia. ' +
        'Fechar a janela não encerra o launcher: use «Sair» no menu do ícone da bandeja.'));
      assert.ok(ajuda.paragrafos.includes('F1\u00a0\u00a0Ajuda e atalhos'));
      assert.match(ajuda.paragrafos.at(-1), /^https:\/\//);
      await page.keyboard.press('F1');
      await page.keyboard.press('Control+Comma');
      await tique(page);
      assert.deepEqual(await dialogos(page), ['Ajuda e atalhos']);
      await page.keyboard.press('Escape');
      await page.keyboard.press('Control+f');
      assert.equal(await page.evaluate(() => document.activeElement.id), 'busca');
      await page.click('#ajuda');
      assert.deepEqual(await dialogos(page), ['Ajuda e atalhos']);
    });
  });

  it('aviso da bandeja no primeiro uso: desligar o início automático', async () => {
    for (const [resposta, aviso] of [
      [null, { texto: 'O launcher não abrirá mais quando o Windows iniciar.', erro: false }],
      [erro('sistema'), { texto: 'Não foi possível mudar isto agora.', erro: true }],
    ]) {
      await comPagina({ respostas: inicio(CATALOGO, { primeiro_uso_bandeja: true, autoiniciar_definir: resposta }) }, async (page) => {
        assert.deepEqual(await dialogos(page), ['O launcher fica na bandeja']);
        assert.deepEqual(await corpoDoDialogo(page), ['O Lirno Launcher abre junto com o Windows e fica na bandeja, perto ' +
          'do relógio, para manter seus apps em dia. Fechar a janela não encerra o launcher: para sair de vez, use ' +
          '«Sair» no menu do ícone. Você pode desligar o início automático nas configurações (engrenagem).']);
        assert.deepEqual(await botoesDoDialogo(page), ['Desligar o início automático', 'Entendi']);
        await clicarNoDialogo(page, 'Desligar o início automático');
        await tique(page);
        assert.deepEqual(await dialogos(page), []);
        assert.deepEqual(await chamadas(page, 'autoiniciar_definir'), [{ ativo: false }]);
        assert.deepEqual(await toast(page), aviso);
      });
    }
  });
});

describe('verificação em segundo plano', () => {
  const MIN = 60 * 1000;
  const focar = (page) => page.evaluate(() => window.dispatchEvent(new Event('focus')));
  const contar = async (page) => (await chamadas(page, 'visao')).length;

  it('volta da janela depois de 20 min verifica; depois de 10 min não; a cada hora; nunca durante uma ação', async () => {
    await comPagina({ relogio: true }, async (page) => {
      await esquecerChamadas(page);
      await page.clock.runFor(20 * MIN);
      await focar(page);
      await tique(page);
      assert.deepEqual(await chamadas(page, 'visao'), [{ atualizar: true }]);
      await page.clock.runFor(10 * MIN);
      await focar(page);
      await page.evaluate(() => document.dispatchEvent(new Event('visibilitychange')));
      assert.equal(await contar(page), 1);
      // The hourly check counts from the page's load.
      await page.clock.runFor(30 * MIN);
      assert.equal(await contar(page), 2);
      await adiar(page, 'instalar');
      await primario(page, 'lntarso');
      await page.clock.runFor(61 * MIN);
      await focar(page);
      assert.equal(await contar(page), 2);
      await soltar(page, 'instalar', CATALOGO);
      await page.clock.runFor(800);
    });
  });

  it('a resposta de fundo que chega durante uma ação é descartada; a da ação fica', async () => {
    await comPagina({ relogio: true }, async (page) => {
      await adiar(page, 'visao');
      await page.clock.runFor(20 * MIN);
      await focar(page);
      await adiar(page, 'instalar');
      await primario(page, 'lntarso');
      await soltar(page, 'visao', visao({ demo: true }));
      assert.equal(await page.isHidden('#demo'), true);
      await soltar(page, 'instalar', visao({ build_teste_origem: true }));
      await page.clock.runFor(800);
      await tique(page);
      assert.equal(await page.isVisible('#teste-origem'), true);
      assert.equal(await page.isHidden('#demo'), true);
    });
  });

  it('"catalogo-verificado" só aplica sem ação e adia a próxima; "verificado" avisa e aplica sempre', async () => {
    await comPagina({ relogio: true }, async (page) => {
      await page.clock.runFor(20 * MIN);
      await esquecerChamadas(page);
      await responder(page, 'visao', visao({ demo: true }));
      await emitir(page, 'catalogo-verificado', null);
      assert.deepEqual(await chamadas(page, 'visao'), [{ atualizar: false }]);
      assert.equal(await page.isVisible('#demo'), true);
      await focar(page);
      assert.equal(await contar(page), 1);

      await adiar(page, 'instalar');
      await primario(page, 'lntarso');
      await responder(page, 'visao', visao({ build_teste_origem: true }));
      await emitir(page, 'catalogo-verificado', null);
      assert.equal(await page.isVisible('#demo'), true);
      await emitir(page, 'verificado', null);
      assert.deepEqual(await toast(page), { texto: 'Lista verificada.', erro: false });
      assert.equal(await page.isVisible('#teste-origem'), true);
      await soltar(page, 'instalar', CATALOGO);
      await page.clock.runFor(800);
    });
  });
});

describe('partida', () => {
  it('antes da primeira visão nada é desenhado; a segunda visão vem depois da primeira', async () => {
    await comPagina({ esperar: true, respostas: { atualizar_bandeja: null } }, async (page) => {
      assert.deepEqual(await page.evaluate(() => window.__LIRNO_TESTE__.pendentes()),
        ['modo_janela', 'entrada_pendente', 'visao']);
      assert.equal(await page.textContent('#pe-txt'), '');
      assert.equal(await page.evaluate(() => document.getElementById('corpo').childElementCount), 0);
      // The page reports its first painted view as a performance mark, once.
      const marcas = () => page.evaluate(() => performance.getEntriesByName('ln:primeira-visao').length);
      assert.equal(await marcas(), 0);
      // modo_janela failing still asks for the tray notice.
      await responder(page, 'modo_janela', erro('sistema'));
      await responder(page, 'primeiro_uso_bandeja', false);
      await responder(page, 'entrada_pendente', null);
      await liberar(page, 'modo_janela');
      await liberar(page, 'entrada_pendente');
      assert.deepEqual(await chamadas(page, 'primeiro_uso_bandeja'), [{}]);
      await responder(page, 'visao', CATALOGO);
      await liberar(page, 'visao');
      assert.deepEqual(await chamadas(page, 'visao'), [{ atualizar: false }, { atualizar: true }]);
      assert.equal(await page.textContent('#pe-txt'), 'Lista guardada de 31/05/2024');
      await page.waitForFunction(() => performance.getEntriesByName('ln:primeira-visao').length > 0);
      assert.equal(await marcas(), 1);
    });
  });

  it('a primeira visão falhando: aviso de erro, sem segunda chamada nem verificação de fundo; o botão traz a lista', async () => {
    await comPagina({ relogio: true, desenhada: false, respostas: inicio(erro('sem-internet')) }, async (page) => {
      await tique(page);
      assert.deepEqual(await toast(page), { texto: 'Sem internet. Tente de novo quando estiver conectado.', erro: true });
      assert.deepEqual(await chamadas(page, 'visao'), [{ atualizar: false }]);
      await page.clock.runFor(61 * 60 * 1000);
      await page.evaluate(() => window.dispatchEvent(new Event('focus')));
      assert.deepEqual(await chamadas(page, 'visao'), [{ atualizar: false }]);
      await responder(page, 'visao', CATALOGO);
      await page.click('#rec');
      await tique(page);
      assert.equal(await page.textContent('#pe-txt'), 'Lista guardada de 31/05/2024');
    });
  });

  it('migração do tema antigo, uma vez', async () => {
    for (const [armazem, tema, atributo] of [
      [{ 'lirno-tema': 'escuro' }, 'escuro', 'dark'],
      [{ 'lirno-tema': 'escuro', 'ln.tema': 'claro' }, 'claro', 'light'],
      [{}, null, null],
    ]) {
      await comPagina({ armazem }, async (page) => {
        assert.deepEqual(await page.evaluate(() => [localStorage.getItem('ln.tema'), localStorage.getItem('lirno-tema'),
          document.documentElement.getAttribute('data-theme')]), [tema, null, atributo], JSON.stringify(armazem));
      });
    }
  });
});

describe('capturas de tela', () => {
  it('diálogo do launcher e configurações', async () => {
    const pasta = pastaDeArtefatos();
    await comPagina({ tamanho: { width: 1100, height: 760 }, respostas: inicio(visao({ launcher_novo: '1.1.0' }),
      { autoiniciar_estado: true }) }, async (page) => {
      await page.evaluate(() => document.fonts.ready);
      await page.screenshot({ path: join(pasta, 'catalogo-launcher.png'), animations: 'disabled' });
      await clicarNoDialogo(page, 'Depois');
      await page.click('#cfg');
      await tique(page);
      await page.screenshot({ path: join(pasta, 'catalogo-configuracoes.png'), animations: 'disabled' });
    });
  });
});
