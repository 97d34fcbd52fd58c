" relalg input files: the same pieces as the VS Code grammar (editors/vscode/syntaxes), each
" linked to the highlight group its TextMate scope gets in Neovim's colour schemes.
"   line 1       the query: operators, condition keywords, names, literals, parentheses, commas
"   line 2       skipped, whatever it holds
"   a block      a header line (table name, attributes and their types), then row lines up to an
"                empty line; the next non-empty line starts the next block
if exists('b:current_syntax')
  finish
endif

syntax case match

" Line 1. The keyword lists of the three items below are written by tools/gen-lists from
" src/query/operators.h. Later items win where two match at the same place, so the catch-all name comes first.
syntax match relalgName /\%1l[^[:space:](),']\+/
syntax match relalgOperator /\%1l\%([^[:space:](,]\)\@1<!\%(union\|minus\|product\|project\|rename\|select\)(\@=/
syntax match relalgComparison /\%1l\%([^[:space:](,]\)\@1<!\%(EQ\|NEQ\|LTE\|LT\|GTE\|GT\)(\@=/
syntax match relalgLogical /\%1l\%([^[:space:](,]\)\@1<!\%(NOT\|AND\|OR\)(\@=/
syntax match relalgNumber /\%1l[(,]\@1<=\s*[-+]\=[0-9]\+\%(\s*[,)]\)\@=/
syntax match relalgParen /\%1l[()]/
syntax match relalgComma /\%1l,/
syntax match relalgString /\%1l'[^']*'\=/

" Line 2.
syntax match relalgSeparator /\%2l.*/

" Row lines: every non-empty line after the first header; a header line is matched after them,
" so it wins on its own line.
syntax match relalgRow /\%>3l^.\+$/ contains=relalgCellText,relalgCellNumber,relalgCellString,relalgComma2
syntax match relalgCellText /[^,]\+/ contained
syntax match relalgCellNumber /\%([^,]\)\@1<!\s*[-+]\=[0-9]\+\%(\s*\%(,\|$\)\)\@=/ contained
syntax match relalgCellString /'[^,]*'/ contained
syntax match relalgComma2 /,/ contained

" A header line: line 3, or a non-empty line after an empty one.
syntax match relalgHeader /^\%>2l\%(\%3l\|\%(^\n\)\@2<=\).\+$/ contains=relalgTable,relalgDeclaration
syntax match relalgTable /^[^(]*/ contained
syntax region relalgDeclaration matchgroup=relalgParen start=/(/ end=/)\ze\s*$\|$/ contained oneline keepend contains=relalgAttribute,relalgComma2
syntax match relalgAttribute /\%((\|,\)\@1<=\s*[^[:space:],]\+/ contained nextgroup=relalgNumericType,relalgTextType skipwhite
syntax match relalgTextType /[^,]\+/ contained
syntax match relalgNumericType /[^,]*int[^,]*/ contained

highlight default link relalgName Identifier
highlight default link relalgOperator Keyword
highlight default link relalgComparison Operator
highlight default link relalgLogical Operator
highlight default link relalgNumber Number
highlight default link relalgParen Delimiter
highlight default link relalgComma Delimiter
highlight default link relalgComma2 Delimiter
highlight default link relalgString String
highlight default link relalgSeparator Comment
highlight default link relalgTable Type
highlight default link relalgAttribute Identifier
highlight default link relalgNumericType Type
highlight default link relalgTextType Type
highlight default link relalgCellText String
highlight default link relalgCellNumber Number
highlight default link relalgCellString String

let b:current_syntax = 'relalg'
