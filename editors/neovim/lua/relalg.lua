-- relalg input files in Neovim: the filetype, and relalg-check's language server for findings
-- (with their quick fixes), completion and hover.
--
--   vim.opt.runtimepath:append('/path/to/relalg/editors/neovim')
--   require('relalg').setup()            -- or setup({ cmd = { '/path/to/relalg-check', '--lsp' } })
--
-- Files ending in .relalg get the filetype "relalg"; add patterns for others (setup's
-- `patterns`, e.g. { '*.relalg', '*/queries/*.txt' }). Works with Neovim 0.7 and later: where
-- vim.lsp.start exists (0.8+) it is used, otherwise one client is started and attached to each
-- buffer.
local M = {}

local function start(cmd)
  local config = {
    name = 'relalg-check',
    cmd = cmd,
    root_dir = vim.fn.getcwd(),
  }
  if vim.lsp.start then
    vim.lsp.start(config)
  else
    if not M.client_id or vim.lsp.client_is_stopped(M.client_id) then
      M.client_id = vim.lsp.start_client(config)
    end
    if M.client_id then vim.lsp.buf_attach_client(0, M.client_id) end
  end
  -- Completion with <C-x><C-o>.
  vim.bo.omnifunc = 'v:lua.vim.lsp.omnifunc'
end

function M.setup(options)
  options = options or {}
  local cmd = options.cmd or { 'relalg-check', '--lsp' }
  local patterns = options.patterns or { '*.relalg' }
  local group = vim.api.nvim_create_augroup('relalg', { clear = true })
  vim.api.nvim_create_autocmd({ 'BufRead', 'BufNewFile' }, {
    group = group,
    pattern = patterns,
    callback = function() vim.bo.filetype = 'relalg' end,
  })
  vim.api.nvim_create_autocmd('FileType', {
    group = group,
    pattern = 'relalg',
    callback = function() start(cmd) end,
  })
end

return M
