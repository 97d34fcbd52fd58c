-- Run by neovim_syntax.test.mjs in a headless Neovim with editors/neovim on the runtimepath and
-- a relalg file loaded: writes, for every byte of every line, the name of the syntax item there
-- ("" for none), as JSON, to the file named by RELALG_SYNTAX_OUT.
local lines = {}
for line = 1, vim.fn.line('$') do
  local names = {}
  local text = vim.fn.getline(line)
  for column = 1, #text do
    names[column] = vim.fn.synIDattr(vim.fn.synID(line, column, 1), 'name')
  end
  lines[line] = names
end
vim.fn.writefile({ vim.fn.json_encode(lines) }, os.getenv('RELALG_SYNTAX_OUT'))
