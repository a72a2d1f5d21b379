#!/usr/bin/env node
// Writes the expected parse of each input URL, as node's URL reads it, for the C++
// parser's comparison test. Where the URL Standard has changed since the node that made
// the table (v20), the rows listed below are corrected by hand and carry a "nota".
//   node ferramentas/url_referencia.js tests/dados/url/entradas.json tests/dados/url/referencia.json
// The input is a JSON array of texts, or plain text with one URL per line.
'use strict';
const fs = require('fs');

const [entrada, saida] = process.argv.slice(2);
if (!entrada || !saida) {
  console.error('uso: url_referencia.js ENTRADAS SAIDA');
  process.exit(2);
}
const texto = fs.readFileSync(entrada, 'utf8');
let lista;
if (texto.trimStart().startsWith('[')) {
  lista = JSON.parse(texto);
} else {
  lista = texto.split('\n').filter((l) => l.length > 0);
}

const campos = ['href', 'protocol', 'username', 'password', 'hostname', 'port', 'pathname',
  'search', 'hash'];

// Node 20 predates two changes of the URL Standard: "^" joined the path percent-encode
// set, and an opaque path writes its last space before "?" or "#" as "%20" (a space that
// ended the serialization would be stripped when it is read again; a tab or line break
// removed from the input is no space). A newer node that already agrees leaves no note.
const NOTA_CIRCUNFLEXO = 'hand-corrected: the URL Standard now puts "^" in the path ' +
  'percent-encode set; node 20 leaves it as it is';
const NOTA_ESPACO = 'hand-corrected: the URL Standard now writes the last space before "?" ' +
  'or "#" in an opaque path as "%20", so the serialization reads back the same; node 20 ' +
  'keeps the space';
const correcoes = new Map([
  ['https://a.com/^x|y', [NOTA_CIRCUNFLEXO, 'https://a.com/%5Ex|y', '/%5Ex|y']],
  ['https://host/a^b', [NOTA_CIRCUNFLEXO, 'https://host/a%5Eb', '/a%5Eb']],
  ['https://a.com/%5e^', [NOTA_CIRCUNFLEXO, 'https://a.com/%5e%5E', '/%5e%5E']],
  ['https://a.com/a^b?^#^', [NOTA_CIRCUNFLEXO, 'https://a.com/a%5Eb?^#^', '/a%5Eb']],
  ['sc://h/a^b', [NOTA_CIRCUNFLEXO, 'sc://h/a%5Eb', '/a%5Eb']],
  ['sc:/a^b', [NOTA_CIRCUNFLEXO, 'sc:/a%5Eb', '/a%5Eb']],
  ['file:///a^b', [NOTA_CIRCUNFLEXO, 'file:///a%5Eb', '/a%5Eb']],
  ['non-special:opaque  ?hi', [NOTA_ESPACO, 'non-special:opaque %20?hi', 'opaque %20']],
  ['non-special:opaque  #hi', [NOTA_ESPACO, 'non-special:opaque %20#hi', 'opaque %20']],
  ['sc:a ?', [NOTA_ESPACO, 'sc:a%20?', 'a%20']],
  ['sc: #x', [NOTA_ESPACO, 'sc:%20#x', '%20']],
  ['sc:a b  c ?x#y', [NOTA_ESPACO, 'sc:a b  c%20?x#y', 'a b  c%20']],
  ['sc:a ?x #y', [NOTA_ESPACO, 'sc:a%20?x%20#y', 'a%20']],
  ['sc:a \t?x', [NOTA_ESPACO, 'sc:a%20?x', 'a%20']],
  ['sc:a \n ?x', [NOTA_ESPACO, 'sc:a %20?x', 'a %20']],
  ['sc:a \r\n#x', [NOTA_ESPACO, 'sc:a%20#x', 'a%20']],
]);
for (const url of correcoes.keys()) {
  if (!lista.includes(url)) throw new Error('correção sem entrada: ' + JSON.stringify(url));
}
const vistos = new Set();
const tabela = [];
let corrigidas = 0;
for (const url of lista) {
  if (typeof url !== 'string') throw new Error('entrada não é texto: ' + JSON.stringify(url));
  if (vistos.has(url)) continue;
  vistos.add(url);
  let u;
  try {
    u = new URL(url);
  } catch {
    tabela.push({ entrada: url, falha: true });
    continue;
  }
  let linha = { entrada: url, falha: false };
  for (const c of campos) linha[c] = u[c];
  const correcao = correcoes.get(url);
  if (correcao) {
    const [nota, href, pathname] = correcao;
    if (linha.href !== href || linha.pathname !== pathname) {
      linha = { entrada: url, nota, ...linha, href, pathname };
      ++corrigidas;
    }
  }
  tabela.push(linha);
}
const cabecalho = { gerador: 'node ' + process.version, casos: tabela.length, corrigidas };
fs.writeFileSync(saida, JSON.stringify({ ...cabecalho, tabela }, null, 1) + '\n');
console.log(`${tabela.length} casos em ${saida}, ${corrigidas} corrigidos à mão`);
