// The UI kit's generated files: the icon sprite (once, from the feather-icons package), and
// VERSAO, lirno-ui.sha256, FONTE.txt and the sprite copy inside index.html (after each change
// of the kit). "conferir" checks them all and exits 1 on any difference.
//   node ferramentas/kit.mjs icones | manifesto | conferir
import { createHash } from 'node:crypto';
import { execFileSync } from 'node:child_process';
import { existsSync, readFileSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const raiz = join(dirname(fileURLToPath(import.meta.url)), '..');
const kit = join(raiz, 'ui', 'vendor', 'lirno-ui');
const ler = (p) => readFileSync(p, 'utf8');
const lerSeHouver = (p) => (existsSync(p) ? ler(p) : '');

// Ids and their Feather names, or the geometry where the kit draws its own shape.
const ICONES = [
  ['ln-settings', 'settings'], ['ln-help', 'help-circle'], ['ln-sun', 'sun'],
  ['ln-moon', 'moon'], ['ln-back', 'chevron-left'], ['ln-search', 'search'],
  ['ln-close', 'x'], ['ln-check', 'check'], ['ln-refresh', 'refresh-cw'], ['ln-star', 'star'],
  ['ln-folder', 'folder'],
  ['ln-grid', null, '<rect x="3" y="3" width="7" height="7" rx="1"/>' +
    '<rect x="14" y="3" width="7" height="7" rx="1"/><rect x="14" y="14" width="7" height="7" rx="1"/>' +
    '<rect x="3" y="14" width="7" height="7" rx="1"/>'],
  ['ln-list', 'list'], ['ln-chevron-down', 'chevron-down'], ['ln-chevron-right', 'chevron-right'],
  ['ln-grip', null, '<circle cx="9" cy="5" r="1"/><circle cx="15" cy="5" r="1"/>' +
    '<circle cx="9" cy="12" r="1"/><circle cx="15" cy="12" r="1"/>' +
    '<circle cx="9" cy="19" r="1"/><circle cx="15" cy="19" r="1"/>'],
  ['ln-more', 'more-horizontal'], ['ln-file', 'file'], ['ln-disk', 'hard-drive'],
  ['ln-network', 'globe'], ['ln-clock', 'clock'], ['ln-lock', 'lock'],
  ['ln-alert', 'alert-triangle'], ['ln-image', 'image'],
  ['ln-table', null, '<rect x="3" y="3" width="18" height="18" rx="2"/>' +
    '<line x1="3" y1="9" x2="21" y2="9"/><line x1="3" y1="15" x2="21" y2="15"/>' +
    '<line x1="12" y1="3" x2="12" y2="21"/>'],
  ['ln-box', 'box'], ['ln-arrow-up', 'arrow-up'],
];

function icones() {
  const feather = JSON.parse(ler(join(raiz, 'node_modules', 'feather-icons', 'dist', 'icons.json')));
  const licenca = ler(join(raiz, 'node_modules', 'feather-icons', 'LICENSE')).trimEnd();
  const simbolos = ICONES.map(([id, nome, proprio]) => {
    // Feather writes empty elements as open/close pairs; the sprite keeps them short.
    const corpo = proprio ?? feather[nome].replace(/><\/(\w+)>/g, '/>');
    return `<symbol id="${id}" viewBox="0 0 24 24">${corpo}</symbol>`;
  });
  const svg = '<svg xmlns="http://www.w3.org/2000/svg">\n' +
    '<!-- Lirno UI icons. Strokes only: stroke width, caps, joins and colour come from\n' +
    '     lirno-ui.css. A page copies the symbols into a hidden svg.ln-sprite of its own\n' +
    '     document (the content security policy allows no external use references).\n' +
    '     Shapes from Feather (feather-icons), under this licence:\n\n' +
    licenca.split('\n').map((l) => (l ? '     ' + l : '')).join('\n') + '\n-->\n' +
    '<defs>\n' + simbolos.join('\n') + '\n</defs>\n</svg>\n';
  writeFileSync(join(kit, 'icones.svg'), svg);
}

function versaoDoKit() {
  const m = /\bversao: '(\d+\.\d+\.\d+)'/.exec(ler(join(kit, 'lirno-ui.js')));
  if (!m) throw new Error('lirno-ui.js has no versao');
  return m[1];
}

function simbolosDoSprite() {
  const svg = ler(join(kit, 'icones.svg'));
  return svg.slice(svg.indexOf('<defs>') + 6, svg.indexOf('</defs>')).trim();
}

const MARCA = /(<!-- ln-icones:inicio -->)[\s\S]*?(<!-- ln-icones:fim -->)/;

function esperados() {
  const versao = versaoDoKit();
  const sha = (nome) => createHash('sha256').update(readFileSync(join(kit, nome))).digest('hex');
  const arquivos = {};
  arquivos.VERSAO = versao + '\n';
  // The manifest lists VERSAO, so VERSAO must be the expected one before its digest is taken.
  const conteudoVersao = arquivos.VERSAO;
  const shaVersao = createHash('sha256').update(conteudoVersao).digest('hex');
  arquivos['lirno-ui.sha256'] = ['lirno-ui.css', 'lirno-ui.js', 'icones.svg']
    .map((n) => `${sha(n)}  ${n}\n`).join('') + `${shaVersao}  VERSAO\n`;
  // The note names the kit's last commit as of the manifest's making. The commit that brings a
  // change of the kit in cannot name itself, and git's answer moves to it once it is made: so
  // while the kit's files are still those of the manifest, the note keeps its line.
  let commit = /^commit: ([0-9a-f]{40})$/m.exec(lerSeHouver(join(kit, 'FONTE.txt')))?.[1] ?? '';
  if (!commit || lerSeHouver(join(kit, 'lirno-ui.sha256')) !== arquivos['lirno-ui.sha256']) {
    try {
      commit = execFileSync('git', ['-C', raiz, 'log', '-1', '--format=%H', '--',
        'ui/vendor/lirno-ui/lirno-ui.js', 'ui/vendor/lirno-ui/lirno-ui.css',
        'ui/vendor/lirno-ui/icones.svg'], { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] })
        .trim() || commit;
    } catch { /* no history: the note keeps what it says */ }
  }
  arquivos['FONTE.txt'] = 'Arquivos do padrão visual Lirno (lirno-ui). Esta pasta é a fonte: ' +
    'VERSAO, lirno-ui.sha256 e este arquivo não se editam à mão, são refeitos por ' +
    '"node ferramentas/kit.mjs manifesto".\n' +
    `versao: ${versao}\n` +
    'origem: lirno-launcher, ui/vendor/lirno-ui\n' +
    `commit: ${commit}\n`;
  const index = ler(join(raiz, 'ui', 'index.html'));
  arquivos.index = index.replace(MARCA, `$1\n${simbolosDoSprite()}\n$2`);
  return { versao, arquivos };
}

function manifesto() {
  const { arquivos } = esperados();
  for (const nome of ['VERSAO', 'lirno-ui.sha256', 'FONTE.txt'])
    writeFileSync(join(kit, nome), arquivos[nome]);
  writeFileSync(join(raiz, 'ui', 'index.html'), arquivos.index);
}

function conferir() {
  const { versao, arquivos } = esperados();
  const faltas = [];
  for (const nome of ['VERSAO', 'lirno-ui.sha256']) {
    if (ler(join(kit, nome)) !== arquivos[nome]) faltas.push(`${nome} is stale`);
  }
  const fonte = ler(join(kit, 'FONTE.txt')).split('\n');
  if (fonte.length !== 5 || fonte[4] !== '' || fonte[1] !== `versao: ${versao}` ||
      !fonte[2].startsWith('origem: ') || !/^commit: [0-9a-f]{40}$/.test(fonte[3]))
    faltas.push('FONTE.txt is not the four-line source note');
  if (!ler(join(kit, 'lirno-ui.css')).startsWith(`/* Lirno UI ${versao}`))
    faltas.push('the style sheet header does not carry the version');
  if (!ler(join(kit, 'lirno-ui.js')).startsWith(`// Lirno UI ${versao}`))
    faltas.push('the script header does not carry the version');
  if (ler(join(raiz, 'ui', 'index.html')) !== arquivos.index)
    faltas.push('the sprite inside index.html differs from icones.svg');
  for (const f of faltas) console.error(f);
  if (faltas.length) {
    console.error('run: node ferramentas/kit.mjs manifesto');
    process.exit(1);
  }
  console.log('kit manifest: ok');
}

const ordens = { icones, manifesto, conferir };
const ordem = ordens[process.argv[2]];
if (!ordem) {
  console.error('usage: node ferramentas/kit.mjs icones | manifesto | conferir');
  process.exit(2);
}
ordem();
