-- Neovim's configuration for the scripted session of neovim.test.mjs: the repository's Neovim
-- package, a mapping for code actions, and a log of what the editor saw (diagnostics, the query
-- line after each change, the completion menu's items), which the test reads.
local log_path = os.getenv('RELALG_NVIM_LOG')
local function log(line)
  local file = io.open(log_path, 'a')
  file:write(line .. '\n')
  file:close()
end

vim.opt.runtimepath:append(os.getenv('RELALG_ROOT') .. '/editors/neovim')
require('relalg').setup({ cmd = { os.getenv('RELALG_CHECK'), '--lsp' } })
vim.opt.swapfile = false
vim.opt.shortmess:append('c')
vim.opt.completeopt = { 'menuone', 'noinsert' }
vim.keymap.set('n', 'ga', vim.lsp.buf.code_action)

vim.api.nvim_create_autocmd('DiagnosticChanged', {
  callback = function(args)
    for _, d in ipairs(vim.diagnostic.get(args.buf)) do
      log(string.format('diagnostic %d:%d %s: %s', d.lnum + 1, d.col + 1,
        vim.diagnostic.severity[d.severity], (d.message:gsub('\n.*', ''))))
    end
    if #vim.diagnostic.get(args.buf) == 0 then log('diagnostics: none') end
  end,
})
vim.api.nvim_create_autocmd({ 'TextChanged', 'TextChangedI' }, {
  callback = function() log('line 1: ' .. vim.api.nvim_buf_get_lines(0, 0, 1, false)[1]) end,
})
vim.api.nvim_create_autocmd('CompleteChanged', {
  callback = function()
    local labels = {}
    for _, item in ipairs(vim.fn.complete_info({ 'items' }).items) do
      table.insert(labels, item.word)
    end
    log('completion menu: ' .. table.concat(labels, ' '))
  end,
})
