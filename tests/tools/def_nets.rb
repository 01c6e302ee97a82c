# The nets of a DEF's text, for the KLayout scripts of this folder that
# need what KLayout does not give the shapes it reads: each net's
# connections and the places of its vias.  Loaded by them with
#   load File.join(__dir__, "def_nets.rb")

DefNet = Struct.new(:name, :conns, :vias)

# The DEF's nets with their connections ([inst, pin], "*" for every
# instance, "PIN" for a design pin) and via points ([name, x, y]).
def def_nets(text)
  nets = []
  %w[SPECIALNETS NETS].each do |section|
    body = text[/^\s*#{section}\s+\d+\s*;(.*?)^\s*END\s+#{section}/m, 1]
    next unless body
    body.gsub(/#[^\n]*/, "").split(/;\s*(?=-|\z)/).each do |statement|
      tokens = statement.scan(/\(|\)|[^\s()]+/)
      next unless tokens.shift == "-"
      net = DefNet.new(unescape(tokens.shift), [], [])
      nets << net
      parse_net_tokens(tokens, net)
    end
  end
  nets
end

# DEF names escape special characters with a backslash; KLayout's
# properties hold them plain.
def unescape(name)
  name.gsub(/\\(.)/, '\\1')
end

ROUTE_KEYWORDS = %w[ROUTED FIXED COVER NOSHIELD].freeze
ORIENTATIONS = %w[N S E W FN FS FE FW].freeze

def parse_net_tokens(tokens, net)
  i = 0
  # Connections come before the first "+".
  while i < tokens.size && tokens[i] == "("
    net.conns << [unescape(tokens[i + 1]), unescape(tokens[i + 2])]
    i += 1 while tokens[i] != ")"
    i += 1
  end
  routing = false
  x = y = nil
  while i < tokens.size
    t = tokens[i]
    if t == "+"
      key = tokens[i + 1]
      i += 2
      if ROUTE_KEYWORDS.include?(key) || key == "NEW"
        routing = true
        i += 1 # layer
      elsif routing && %w[SHAPE STYLE MASK TAPERRULE].include?(key)
        i += 1
      elsif routing && %w[RECT VIRTUAL POLYGON].include?(key)
        # their parentheses are skipped below
      else
        routing = false
      end
    elsif t == "NEW" && routing
      i += 2 # NEW and the layer
    elsif t == "("
      j = (i...tokens.size).find { |q| tokens[q] == ")" }
      values = tokens[(i + 1)...j]
      if routing && values.size >= 2 && tokens[i - 1] != "RECT" && tokens[i - 2] != "RECT"
        x = values[0] == "*" ? x : values[0].to_i
        y = values[1] == "*" ? y : values[1].to_i
      end
      i = j + 1
    elsif routing && x && t !~ /\A-?\d+\z/ && !ORIENTATIONS.include?(t) && t != "TAPER"
      if tokens[i + 1] == "DO"
        # A via array: DO nx BY ny STEP dx dy
        nx, ny, dx, dy = tokens[i + 2].to_i, tokens[i + 4].to_i, tokens[i + 6].to_i, tokens[i + 7].to_i
        nx.times { |a| ny.times { |b| net.vias << [t, x + a * dx, y + b * dy] } }
        i += 8
      else
        net.vias << [t, x, y]
        i += 1
      end
    else
      i += 1
    end
  end
end
