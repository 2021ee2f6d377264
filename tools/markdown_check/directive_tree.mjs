// Prints the ":::" directives of Markdown files as JSON, one list per file:
// each directive's kind, name, attributes and the text of its body, nested
// directives inside their parent. Usage: node directive_tree.mjs FILE...
import { readFileSync } from 'node:fs';
import { unified } from 'unified';
import remarkParse from 'remark-parse';
import remarkDirective from 'remark-directive';

const isDirective = (node) =>
  node.type === 'containerDirective' || node.type === 'leafDirective' || node.type === 'textDirective';

function text(node) {
  if (typeof node.value === 'string') return node.value;
  if (node.type === 'break') return '\n';
  if (!node.children) return '';
  const blocks = node.type === 'root' || node.type === 'containerDirective' || node.type === 'blockquote' ||
    node.type === 'list' || node.type === 'listItem' || node.type === 'table' || node.type === 'tableRow';
  const parts = node.children.filter((child) => !isDirective(child)).map(text);
  return parts.filter((t) => t !== '').join(blocks ? '\n' : '');
}

function directives(node) {
  const found = [];
  for (const child of node.children ?? []) {
    if (isDirective(child)) {
      found.push({
        kind: child.type,
        name: child.name,
        attributes: child.attributes ?? {},
        text: text(child),
        children: directives(child),
      });
    } else {
      found.push(...directives(child));
    }
  }
  return found;
}

const processor = unified().use(remarkParse).use(remarkDirective);
const out = {};
for (const file of process.argv.slice(2)) {
  out[file.split('/').pop()] = directives(processor.parse(readFileSync(file, 'utf8')));
}
process.stdout.write(JSON.stringify(out, null, 1) + '\n');
