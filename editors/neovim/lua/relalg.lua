-- relalg input files in Neovim: the filetype, and relalg-check's language server for findings
-- (with their quick fixes), completion and hover, and :RelalgSql [DIALECT], which opens the
-- buffer's query in SQL (as relalg-sql writes it) in a new window.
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

-- :RelalgSql [DIALECT]: the language server's relalg.showSql for the current buffer, its script
-- in a new scratch window; a query relalg cannot evaluate gets a message instead (its findings
-- say why).
local function show_sql(command)
  local buffer = vim.api.nvim_get_current_buf()
  local arguments = { vim.uri_from_bufnr(buffer) }
  if command.args ~= '' then table.insert(arguments, { dialect = command.args }) end
  vim.lsp.buf_request(buffer, 'workspace/executeCommand',
    { command = 'relalg.showSql', arguments = arguments },
    function(err, result)
      if err then
        vim.notify('relalg.showSql: ' .. err.message, vim.log.levels.ERROR)
      elseif result and type(result.sql) == 'string' then
        vim.cmd('new')
        local lines = vim.split(result.sql, '\n', { plain = true })
        if lines[#lines] == '' then table.remove(lines) end
        vim.api.nvim_buf_set_lines(0, 0, -1, false, lines)
        vim.bo.buftype = 'nofile'
        vim.bo.filetype = 'sql'
      elseif result then
        vim.notify('No SQL: ' .. result.reason, vim.log.levels.WARN)
      end
    end)
end

local function dialects() return { 'standard', 'sqlite', 'postgres', 'duckdb' } end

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
    callback = function()
      start(cmd)
      vim.api.nvim_buf_create_user_command(0, 'RelalgSql', show_sql,
        { nargs = '?', complete = dialects })
    end,
  })
end

return M
