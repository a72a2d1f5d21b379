// The installer page's script: the launcher's own install and uninstall screens, their
// progress from the "etapa" events and their error sentences. No kit and no local storage;
// the folders shown come from the backend and are read-only.
(function () {
  'use strict';

  const $ = (id) => document.getElementById(id);
  const proprio = (o, k) => typeof k === 'string' && Object.prototype.hasOwnProperty.call(o, k);

  const ETAPAS_INSTALAR = {
    copiando: 'Copiando arquivos…',
    atalhos: 'Criando atalhos…',
    registro: 'Registrando o aplicativo no Windows…',
  };
  const ETAPAS_REMOVER = {
    atalhos: 'Removendo atalhos…',
    programas: 'Removendo os programas instalados…',
    arquivos: 'Removendo arquivos…',
    registro: 'Removendo o registro do aplicativo no Windows…',
  };
  const ERROS_INSTALAR = {
    'em-uso': 'O Lirno Launcher está aberto. Feche-o e tente de novo.',
    sistema: 'Não foi possível instalar. Tente de novo.',
  };
  const ERROS_REMOVER = {
    'em-uso': 'Há arquivos em uso. Feche o Lirno Launcher e tente de novo.',
    'programas-abertos': 'Há programas da Lirno abertos. Feche-os e tente de novo.',
    sistema: 'Não foi possível desinstalar. Tente de novo.',
  };
  const REMOVIDA = 'O aplicativo foi removido deste computador. Os programas que ele instalou continuam aqui.';
  const REMOVIDA_COM = 'O aplicativo e os programas que ele instalou foram removidos deste computador.';
  const BOTAO_DA_TELA = {
    't-abertura': 'instalar',
    't-concluida': 'concluir',
    't-desinstalar': 'desinstalar',
    't-removida': 'fechar',
  };

  let fluxo = 'instalar';
  let ocupado = false;
  let comProgramas = false;

  function invocar(nome, args) {
    try {
      return Promise.resolve(window.__LIRNO__.core.invoke(nome, args || {}));
    } catch (e) {
      return Promise.reject(e);
    }
  }

  // The sentence of an error, from the page's own table: never the backend's text.
  function textoDeErro(tabela, erro) {
    const codigo = erro !== null && typeof erro === 'object' && typeof erro.codigo === 'string' ? erro.codigo : 'sistema';
    return proprio(tabela, codigo) ? tabela[codigo] : tabela.sistema;
  }

  function mostrar(id) {
    for (const t of document.querySelectorAll('.tela')) t.hidden = t.id !== id;
    const b = BOTAO_DA_TELA[id];
    if (b) $(b).focus();
  }

  function progresso(pct, texto) {
    let n = Math.trunc(Number(pct));
    if (!Number.isFinite(n)) n = 0;
    n = Math.min(100, Math.max(0, n));
    $('enche').style.width = n + '%';
    $('pct').textContent = n + '%';
    $('trilho').setAttribute('aria-valuenow', String(n));
    if (texto !== undefined) $('prog-etapa').textContent = texto;
  }

  function travar(sim) {
    ocupado = sim;
    $('x').disabled = sim;
  }

  function erro(id, texto) {
    $(id).textContent = texto;
    $(id).hidden = false;
  }

  function comecarProgresso(titulo, etapa) {
    $('prog-titulo').textContent = titulo;
    progresso(0, etapa);
    mostrar('t-progresso');
  }

  function instalar() {
    if (ocupado) return;
    travar(true);
    $('erro-abertura').hidden = true;
    comecarProgresso('Instalando…', ETAPAS_INSTALAR.copiando);
    invocar('instalar_launcher').then(() => {
      progresso(100);
      travar(false);
      mostrar('t-concluida');
    }, (e) => {
      travar(false);
      erro('erro-abertura', textoDeErro(ERROS_INSTALAR, e));
      mostrar('t-abertura');
    });
  }

  function concluir() {
    if (ocupado) return;
    travar(true);
    $('erro-concluida').hidden = true;
    // On success the page stays locked: the backend ends the installer.
    invocar('concluir_instalacao', { atalho: $('c-atalho').checked, abrir: $('c-abrir').checked }).catch((e) => {
      travar(false);
      erro('erro-concluida', textoDeErro(ERROS_INSTALAR, e));
    });
  }

  function desinstalar() {
    if (ocupado) return;
    travar(true);
    comProgramas = $('c-programas').checked;
    $('erro-desinstalar').hidden = true;
    comecarProgresso('Desinstalando…', ETAPAS_REMOVER.atalhos);
    invocar('desinstalar_launcher', { removerProgramas: comProgramas }).then(() => {
      progresso(100);
      travar(false);
      $('removida-texto').textContent = comProgramas ? REMOVIDA_COM : REMOVIDA;
      mostrar('t-removida');
    }, (e) => {
      travar(false);
      erro('erro-desinstalar', textoDeErro(ERROS_REMOVER, e));
      mostrar('t-desinstalar');
    });
  }

  function fecharJanela() {
    invocar('fechar_janela').catch(() => {});
  }

  function abrirOpcoes(aberto) {
    const abrir = typeof aberto === 'boolean' ? aberto : $('opcoes').hidden;
    $('opcoes').hidden = !abrir;
    $('opcoes-b').setAttribute('aria-expanded', String(abrir));
    $('t-abertura').classList.toggle('compacta', abrir);
  }

  function etapa(p) {
    if (!p || typeof p !== 'object') return;
    const tabela = fluxo === 'desinstalar' ? ETAPAS_REMOVER : ETAPAS_INSTALAR;
    progresso(p.pct, proprio(tabela, p.etapa) ? tabela[p.etapa] : undefined);
  }

  // Screens for screenshots of the installer: shown without any command.
  function telaFixa(tela) {
    switch (tela) {
      case 'abertura':
        mostrar('t-abertura');
        return true;
      case 'opcoes':
        abrirOpcoes(true);
        mostrar('t-abertura');
        return true;
      case 'instalando':
        fluxo = 'instalar';
        $('prog-titulo').textContent = 'Instalando…';
        progresso(60, ETAPAS_INSTALAR.atalhos);
        mostrar('t-progresso');
        return true;
      case 'concluida':
        mostrar('t-concluida');
        return true;
      case 'desinstalar':
        mostrar('t-desinstalar');
        return true;
      case 'removendo':
        fluxo = 'desinstalar';
        $('prog-titulo').textContent = 'Desinstalando…';
        progresso(60, ETAPAS_REMOVER.arquivos);
        mostrar('t-progresso');
        return true;
      case 'removida':
      case 'removida-com':
        $('removida-texto').textContent = tela === 'removida' ? REMOVIDA : REMOVIDA_COM;
        mostrar('t-removida');
        return true;
      default:
        return false;
    }
  }

  function ouvirEtapas() {
    const p = window.__LIRNO__;
    if (!p || !p.event || typeof p.event.listen !== 'function') return;
    try {
      Promise.resolve(p.event.listen('etapa', (e) => etapa(e ? e.payload : undefined))).catch(() => {});
    } catch (_) {
      // No events: the bar then moves only at the start and the end.
    }
  }

  $('instalar').addEventListener('click', instalar);
  $('concluir').addEventListener('click', concluir);
  $('desinstalar').addEventListener('click', desinstalar);
  $('cancelar').addEventListener('click', fecharJanela);
  $('fechar').addEventListener('click', fecharJanela);
  $('x').addEventListener('click', () => { if (!ocupado) fecharJanela(); });
  $('opcoes-b').addEventListener('click', () => abrirOpcoes());

  // The frameless window moves when an empty area is pressed with the main button.
  $('janela').addEventListener('mousedown', (e) => {
    if (e.button !== 0) return;
    if (e.target.closest('button, input, select, textarea, label, a, #opcoes')) return;
    invocar('arrastar_janela').catch(() => {});
  });
  document.addEventListener('contextmenu', (e) => e.preventDefault());

  invocar('modo_janela').then((m) => {
    const modo = m && typeof m === 'object' ? m : {};
    $('op-pasta').value = typeof modo.pasta === 'string' ? modo.pasta : '';
    $('op-menu').value = typeof modo.menu === 'string' ? modo.menu : '';
    fluxo = modo.modo === 'desinstalar' ? 'desinstalar' : 'instalar';
    ouvirEtapas();
    if (typeof modo.tela === 'string' && telaFixa(modo.tela)) return;
    mostrar(fluxo === 'desinstalar' ? 't-desinstalar' : 't-abertura');
  }, () => {});
})();
